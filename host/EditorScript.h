#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The event script of `talvo editor --png`: steps separated by ";" (or line breaks), each one of
//
//   move X,Y                       the pointer moves there
//   click X,Y [shift] [ctrl] [alt] [right]   a click (left button unless right)
//   dblclick X,Y                   a double-click
//   drag X0,Y0 X1,Y1 [STEPS]       press at X0,Y0, move in STEPS (1 to 1000, default 10), release
//   wheel X,Y DELTA [shift] [ctrl] the wheel turned by DELTA notches (+ away from the user)
//   key TEXT                       the key that types the one character TEXT
//   type TEXT                      one key per character of TEXT
//   enter | escape                 the Return or the Escape key
//   wait MS                        0 to 60000 ms pass, the main-thread tick running meanwhile
//   choose TEXT                    a click on the item with that text in the menu shown
//
// Coordinates are logical (548 x 520 whatever the scale), numbers with an optional fraction.
// Empty steps are passed over.
struct IEditorStep
{
  enum Kind
  {
    kMove,
    kClick,
    kDoubleClick,
    kDrag,
    kWheel,
    kKey,
    kType,
    kEnter,
    kEscape,
    kWait,
    kChoose
  };
  // Modifier flags of a click or wheel step.
  enum
  {
    kShift = 1 << 0,
    kCtrl = 1 << 1,
    kAlt = 1 << 2,
    kRight = 1 << 3
  };

  Kind kind = kMove;
  float x = 0.0f;
  float y = 0.0f;
  float x1 = 0.0f; // drag: the end point
  float y1 = 0.0f;
  int steps = 10;     // drag
  float delta = 0.0f; // wheel
  int flags = 0;
  int ms = 0; // wait
  // key, type, choose: the text. key and type: its characters as code points.
  std::string text;
  std::vector<uint32_t> codePoints;
  std::string source; // the step as written, for messages
};

// Parses the whole script. False, with the step and what is wrong with it in error, at the first
// step that is not one of the forms above.
bool ParseEditorScript(const std::string& script, std::vector<IEditorStep>& steps, std::string& error);
