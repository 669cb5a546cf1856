/*
 * Loads the plug-in's shared library with dlopen and drives one instance through the function
 * table its factory returns. IPluginBundle keeps the library handle and the factory pointer.
 * IPluginInstance::Open calls the factory, resolves every handler through the interface's Lookup
 * before opening, and stores the block only after the open succeeds. The other methods forward to
 * a stored handler with mBlock as the first argument, so they need a successful Open first. Close
 * runs from Open and from the destructor, and calls the interface's Close only while a block is
 * held.
 */
#include "host/PluginBundle.h"

#include "kit/QuotedName.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

// dlclose drops this object's reference, so instances using the factory's code must already be
// closed.
IPluginBundle::~IPluginBundle()
{
  if (mHandle)
    dlclose(mHandle);
}

bool IPluginBundle::Load(const std::string& path, std::string& error)
{
  // Local: the bundle's symbols stay out of the process's namespace, as the bundle keeps ours out
  // of its own.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* why = dlerror();
    error =
        "cannot load the plug-in bundle " + iplug::QuotedName(path) + ": " + (why ? why : "unknown error");
    return false;
  }
  // The factory is looked up by its exported symbol name.
  void* factory = dlsym(handle, "TALVO_Factory");
  if (!factory)
  {
    dlclose(handle);
    error = iplug::QuotedName(path) + " is not a TALVO bundle (it has no TALVO_Factory)";
    return false;
  }
  // The old handle is closed only after the new library has loaded and exported the factory, so a
  // failed Load leaves the previous bundle and factory usable.
  if (mHandle)
    dlclose(mHandle);
  mHandle = handle;
  mFactory = reinterpret_cast<TalvoFactoryFunction>(factory);
  return true;
}

std::string IPluginBundle::DefaultPath()
{
  char path[PATH_MAX];
  // readlink adds no terminating null; one byte is held back, and n sets the string's length. If
  // /proc gives nothing, the bare file name is returned.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return "TALVO.so";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/TALVO.so";
}

IPluginInstance::~IPluginInstance()
{
  Close();
}

// mBlock is cleared, so a second call does nothing.
void IPluginInstance::Close()
{
  if (mBlock)
    mIface->Close(mBlock);
  mBlock = nullptr;
}

bool IPluginInstance::Open(TalvoFactoryFunction factory, std::string& error)
{
  // Any instance already open is closed first, so each object holds at most one instance.
  Close();
  // A null factory gives the same error as a factory that returns nothing.
  void* block = factory ? factory(nullptr) : nullptr;
  if (!block)
  {
    error = "the plug-in's factory made no instance";
    return false;
  }
  // The block begins with the interface, so the same pointer serves as both.
  TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
  // find casts the looked-up pointer to the exact type of the member it fills and reports whether
  // one was found.
  const auto find = [&](auto& proc, int selector)
  {
    proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(iface->Lookup(selector));
    return proc != nullptr;
  };
  // The || chain stops at the first missing handler. Members filled before it keep their pointers,
  // but mBlock stays null.
  if (!find(mInitialize, kTalvoInitializeSelect) || !find(mUninitialize, kTalvoUninitializeSelect) ||
      !find(mGetPropertyInfo, kTalvoGetPropertyInfoSelect) || !find(mGetProperty, kTalvoGetPropertySelect) ||
      !find(mSetProperty, kTalvoSetPropertySelect) || !find(mSetParameter, kTalvoSetParameterSelect) ||
      !find(mScheduleParameters, kTalvoScheduleParametersSelect) || !find(mRender, kTalvoRenderSelect) ||
      !find(mGetParameter, kTalvoGetParameterSelect) || !find(mIdle, kTalvoIdleSelect) ||
      !find(mOpenView, kTalvoOpenViewSelect) || !find(mCloseView, kTalvoCloseViewSelect) ||
      !find(mGetViewSize, kTalvoGetViewSizeSelect) || !find(mViewEvent, kTalvoViewEventSelect) ||
      !find(mReadViewPixels, kTalvoReadViewPixelsSelect) ||
      !find(mFindViewMenuItem, kTalvoFindViewMenuItemSelect))
  {
    std::free(block); // never opened, so only the factory's allocation exists
    error = "the plug-in lacks a request handler a host needs";
    return false;
  }
  // The handle the plug-in passes back to listeners: this object.
  const TalvoStatus status = iface->Open(block, reinterpret_cast<TalvoComponentInstance>(this));
  if (status != kTalvoNoErr)
  {
    // A failed open has already released the block.
    error = "the plug-in failed to open (status " + std::to_string(status) + ")";
    return false;
  }
  // Stored only after a successful open, because IsOpen and Close depend on mBlock.
  mBlock = block;
  mIface = iface;
  return true;
}

TalvoStatus IPluginInstance::SetFormat(TalvoScope scope, TalvoElement bus, double sampleRate,
                                       uint32_t channels)
{
  // The third field is fixed at 32 for every format set here.
  const TalvoStreamFormat format{sampleRate, channels, 32};
  return mSetProperty(mBlock, kTalvoProperty_StreamFormat, scope, bus, &format, sizeof(format));
}

TalvoStatus IPluginInstance::SetU32(TalvoPropertyID property, uint32_t value)
{
  return mSetProperty(mBlock, property, kTalvoScope_Global, 0, &value, sizeof(value));
}

TalvoStatus IPluginInstance::SetText(TalvoPropertyID property, const std::string& text)
{
  // The size counts the terminating null, so "abc" is sent as 4 bytes.
  return mSetProperty(mBlock, property, kTalvoScope_Global, 0, text.c_str(),
                      static_cast<uint32_t>(text.size() + 1));
}

TalvoStatus IPluginInstance::SetInput(TalvoElement bus, TalvoRenderCallback proc, void* refCon)
{
  const TalvoRenderCallbackStruct callback{proc, refCon};
  return mSetProperty(mBlock, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, bus, &callback,
                      sizeof(callback));
}

TalvoStatus IPluginInstance::GetBytes(TalvoPropertyID property, TalvoElement element,
                                      std::vector<uint8_t>& bytes)
{
  // The info call gives the size; the buffer is then filled and trimmed to the size the plug-in
  // reports back.
  uint32_t size = 0;
  TalvoStatus status = mGetPropertyInfo(mBlock, property, kTalvoScope_Global, element, &size, nullptr);
  if (status != kTalvoNoErr)
    return status;
  bytes.assign(size, 0);
  if (size == 0)
    return kTalvoNoErr;
  status = mGetProperty(mBlock, property, kTalvoScope_Global, element, bytes.data(), &size);
  if (status == kTalvoNoErr)
    bytes.resize(size);
  return status;
}

TalvoStatus IPluginInstance::SetBytes(TalvoPropertyID property, const std::vector<uint8_t>& bytes)
{
  // An empty vector's data() may be null, so a static byte provides a non-null pointer with size
  // 0.
  static const uint8_t kNoBytes = 0;
  return mSetProperty(mBlock, property, kTalvoScope_Global, 0, bytes.empty() ? &kNoBytes : bytes.data(),
                      static_cast<uint32_t>(bytes.size()));
}

TalvoStatus IPluginInstance::GetParameterInfo(TalvoParameterID id, TalvoParameterInfo& info)
{
  // size starts at the struct's size and goes in and out through mGetProperty.
  uint32_t size = sizeof(info);
  return mGetProperty(mBlock, kTalvoProperty_ParameterInfo, kTalvoScope_Global, id, &info, &size);
}

TalvoStatus IPluginInstance::SetParameter(TalvoParameterID id, double value)
{
  return mSetParameter(mBlock, id, kTalvoScope_Global, 0, value, 0);
}

TalvoStatus IPluginInstance::Render(const TalvoTimeStamp& stamp, uint32_t nFrames, TalvoBufferList& output)
{
  // The flags start at zero on every call and are not read back.
  TalvoRenderActionFlags flags = 0;
  return mRender(mBlock, &flags, &stamp, 0, nFrames, &output);
}

TalvoStatus IPluginInstance::GetParameter(TalvoParameterID id, double& value)
{
  return mGetParameter(mBlock, id, kTalvoScope_Global, 0, &value);
}

TalvoStatus IPluginInstance::ReadViewPixels(std::vector<uint32_t>& pixels, uint32_t& pixelWidth,
                                            uint32_t& pixelHeight)
{
  // The first call, with no buffer, asks only for the dimensions. The second fills width × height
  // words: 400 × 300 gives 120000.
  const TalvoStatus status = mReadViewPixels(mBlock, nullptr, 0, &pixelWidth, &pixelHeight);
  if (status != kTalvoNoErr)
    return status;
  pixels.assign(static_cast<size_t>(pixelWidth) * pixelHeight, 0u);
  return mReadViewPixels(mBlock, pixels.data(), static_cast<uint32_t>(pixels.size()), &pixelWidth,
                         &pixelHeight);
}
