/*
 * Turns the text of an editor script into a list of IEditorStep values. ParseEditorScript cuts the
 * script at ";" and line breaks, trims each piece, skips the empty ones and hands each of the rest
 * to ParseStep. ParseStep picks the step's form by its first word and fills only the fields that
 * form uses, with range-checked numbers, points, modifier flags or decoded text. Parsing stops at
 * the first bad step, with that step and the reason in error.
 */
#include "host/EditorScript.h"

#include "host/CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
// Coordinates and wheel steps beyond these are typing mistakes, not positions.
constexpr double kMaxCoordinate = 100000.0;
// Limits on absolute values, so a delta of -100 passes as well as 100; coordinates likewise run
// from -100000 to 100000.
constexpr double kMaxWheelDelta = 100.0;
constexpr int kMaxDragSteps = 1000;
constexpr int kMaxWaitMs = 60000;

// Strips only blanks and tabs from both ends; a piece made only of them becomes "".
std::string Trim(const std::string& s)
{
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& s)
{
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

// The limit bounds the magnitude, so with a limit of 100 both "-100" and "100" pass and "100.5"
// fails.
bool ParseNumber(const std::string& text, double limit, double& out)
{
  double v = 0.0;
  if (!ParseDecimal(text, v) || std::fabs(v) > limit)
    return false;
  out = v;
  return true;
}

// The whole text must be digits for strtol, because end must reach the terminator: "10ms" fails,
// and so does "" (checked first).
bool ParseInt(const std::string& text, int lo, int hi, int& out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi)
    return false;
  out = static_cast<int>(v);
  return true;
}

// Splits at the first comma: "12.5,40" gives x 12.5 and y 40; text with no comma fails.
bool ParsePoint(const std::string& text, float& x, float& y)
{
  const size_t comma = text.find(',');
  double vx = 0.0, vy = 0.0;
  if (comma == std::string::npos || !ParseNumber(text.substr(0, comma), kMaxCoordinate, vx) ||
      !ParseNumber(text.substr(comma + 1), kMaxCoordinate, vy))
    return false;
  x = static_cast<float>(vx);
  y = static_cast<float>(vy);
  return true;
}

// The code points of UTF-8 text; false for bytes that are not UTF-8 or for control characters.
bool DecodeText(const std::string& text, std::vector<uint32_t>& out)
{
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;)
  {
    uint32_t cp = s[i];
    int extra = 0;
    if (cp < 0x80)
      extra = 0;
    else if (cp >= 0xC2 && cp < 0xE0)
      extra = 1, cp &= 0x1F;
    else if (cp >= 0xE0 && cp < 0xF0)
      extra = 2, cp &= 0x0F;
    else if (cp >= 0xF0 && cp <= 0xF4)
      extra = 3, cp &= 0x07;
    else
      return false;
    // Rejects a lead byte whose continuation bytes run past the end: a lone C3 as the last byte
    // has i + 1 == n.
    if (i + static_cast<size_t>(extra) >= n && extra > 0)
      return false;
    for (int k = 1; k <= extra; ++k)
    {
      const unsigned char c = s[i + static_cast<size_t>(k)];
      if ((c & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits: C3 A9 starts at 0x03, then (0x03 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by extra, this rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The later
    // tests turn away surrogates, code points past U+10FFFF, C0 controls (tab among them), DEL and
    // the C1 controls.
    const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0x20 || cp == 0x7F ||
        (cp >= 0x80 && cp < 0xA0))
      return false;
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// The modifier words after the fixed arguments; each at most once, only those in allowed.
bool ParseFlags(const std::vector<std::string>& words, size_t from, int allowed, int& flags)
{
  flags = 0;
  for (size_t i = from; i < words.size(); ++i)
  {
    int f = 0;
    if (words[i] == "shift")
      f = IEditorStep::kShift;
    else if (words[i] == "ctrl")
      f = IEditorStep::kCtrl;
    else if (words[i] == "alt")
      f = IEditorStep::kAlt;
    else if (words[i] == "right")
      f = IEditorStep::kRight;
    // An unknown word leaves f at 0, so it fails here like a flag the step does not allow; a
    // repeated word such as "right right" fails on flags & f.
    if (!(f & allowed) || (flags & f))
      return false;
    flags |= f;
  }
  return true;
}

// What follows the command word: the rest of the step after one blank, as written.
std::string RestOf(const std::string& step, const std::string& command)
{
  // Everything after the one character that follows the command word, so further blanks belong to
  // the text: "type  a" yields " a", a space and then a.
  return step.size() > command.size() + 1 ? step.substr(command.size() + 1) : "";
}

bool ParseStep(const std::string& step, IEditorStep& out, std::string& why)
{
  const std::vector<std::string> w = Words(step);
  const std::string& command = w[0];
  // Kept before any check, so a step that fails still carries the text it was written as.
  out.source = step;
  if (command == "move" || command == "dblclick")
  {
    out.kind = command == "move" ? IEditorStep::kMove : IEditorStep::kDoubleClick;
    if (w.size() != 2 || !ParsePoint(w[1], out.x, out.y))
      return why = command + " takes one point X,Y", false;
    return true;
  }
  if (command == "click")
  {
    out.kind = IEditorStep::kClick;
    const int allowed = IEditorStep::kShift | IEditorStep::kCtrl | IEditorStep::kAlt | IEditorStep::kRight;
    if (w.size() < 2 || !ParsePoint(w[1], out.x, out.y) || !ParseFlags(w, 2, allowed, out.flags))
      return why = "click takes a point X,Y and any of shift, ctrl, alt, right (each once)", false;
    return true;
  }
  if (command == "drag")
  {
    out.kind = IEditorStep::kDrag;
    // A third point word is taken as the step count; without it, steps stays at 10 from
    // IEditorStep.
    if (w.size() < 3 || w.size() > 4 || !ParsePoint(w[1], out.x, out.y) ||
        !ParsePoint(w[2], out.x1, out.y1) || (w.size() == 4 && !ParseInt(w[3], 1, kMaxDragSteps, out.steps)))
      return why = "drag takes two points X0,Y0 X1,Y1 and a number of steps from 1 to " +
                   std::to_string(kMaxDragSteps),
             false;
    return true;
  }
  if (command == "wheel")
  {
    out.kind = IEditorStep::kWheel;
    double delta = 0.0;
    if (w.size() < 3 || !ParsePoint(w[1], out.x, out.y) || !ParseNumber(w[2], kMaxWheelDelta, delta) ||
        !ParseFlags(w, 3, IEditorStep::kShift | IEditorStep::kCtrl, out.flags))
      return why = "wheel takes a point X,Y, a number of notches and any of shift, ctrl (each once)", false;
    out.delta = static_cast<float>(delta);
    return true;
  }
  if (command == "key" || command == "type")
  {
    out.kind = command == "key" ? IEditorStep::kKey : IEditorStep::kType;
    // Taken from the raw step rather than from the words, so blanks inside the text survive.
    out.text = RestOf(step, command);
    if (!DecodeText(out.text, out.codePoints) || out.codePoints.empty())
      return why = command + " takes printable text", false;
    if (out.kind == IEditorStep::kKey && out.codePoints.size() != 1)
      return why = "key takes one character (type sends several)", false;
    return true;
  }
  if (command == "enter" || command == "escape")
  {
    out.kind = command == "enter" ? IEditorStep::kEnter : IEditorStep::kEscape;
    if (w.size() != 1)
      return why = command + " takes nothing", false;
    return true;
  }
  if (command == "wait")
  {
    out.kind = IEditorStep::kWait;
    if (w.size() != 2 || !ParseInt(w[1], 0, kMaxWaitMs, out.ms))
      return why = "wait takes milliseconds from 0 to " + std::to_string(kMaxWaitMs), false;
    return true;
  }
  if (command == "choose")
  {
    out.kind = IEditorStep::kChoose;
    // Not decoded or checked for control characters; only an empty text is refused.
    out.text = RestOf(step, command);
    if (out.text.empty())
      return why = "choose takes the text of a menu item", false;
    return true;
  }
  why = "unknown step (steps: move, click, dblclick, drag, wheel, key, type, enter, escape, wait, choose)";
  return false;
}
} // namespace

// steps is cleared first, so after a failure it holds only the steps parsed before the bad one.
bool ParseEditorScript(const std::string& script, std::vector<IEditorStep>& steps, std::string& error)
{
  steps.clear();
  std::string piece;
  // Parses the text gathered so far in piece and empties it. An empty piece, as between the \r and
  // the \n of a CRLF line end, adds no step.
  const auto finish = [&]() -> bool
  {
    const std::string step = Trim(piece);
    piece.clear();
    if (step.empty())
      return true;
    IEditorStep parsed;
    std::string why;
    if (!ParseStep(step, parsed, why))
    {
      error = "bad script step '" + step + "': " + why;
      return false;
    }
    steps.push_back(parsed);
    return true;
  };
  for (char c : script)
  {
    if (c == ';' || c == '\n' || c == '\r')
    {
      if (!finish())
        return false;
    }
    else
      piece += c;
  }
  // The text after the last separator: in "move 1,2;click 3,4" the click is parsed only here.
  return finish();
}
