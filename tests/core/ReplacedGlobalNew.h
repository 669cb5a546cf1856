#pragma once

// Replaces every form of the global operator new and delete of a test program with two functions
// the program defines: TestAllocate (throws std::bad_alloc on failure) and TestRelease. Include it
// in exactly one file of a program (the standalone tests are one file each).

#include <cstddef>
#include <new>

void* TestAllocate(std::size_t size);
void TestRelease(void* p) noexcept;

void* operator new(std::size_t size)
{
  return TestAllocate(size);
}
void* operator new[](std::size_t size)
{
  return TestAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try
  {
    return TestAllocate(size);
  }
  catch (...)
  {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
  return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
  TestRelease(p);
}
void operator delete[](void* p) noexcept
{
  TestRelease(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  TestRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  TestRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  TestRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  TestRelease(p);
}
