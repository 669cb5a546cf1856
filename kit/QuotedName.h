#pragma once

#include <string>

namespace iplug
{
// [any-thread] A file's name as a message shows it: between single quotes, each control character
// (a newline, a tab, an escape, DEL) written as a C escape ("\n", "\t", "\x1b") and a backslash
// doubled, so that a message naming any file stays one line and shows what the name holds.
std::string QuotedName(const std::string& name);

// [any-thread] A name where a message gives it bare ("wrote out.wav"): as it is when it holds no
// character QuotedName escapes, else QuotedName's form.
std::string ShownName(const std::string& name);
} // namespace iplug
