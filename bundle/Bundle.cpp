// The bundle: the plug-in's libraries are linked into it whole (the static objects' initialiser
// included, which nothing refers to), and the export map leaves only TALVO_Entry and TALVO_Factory
// (core/AUFactory.cpp) visible to the host. Its one piece of code is the one only it can hold, as
// the only part of the plug-in that links both the core and the editor: while it is loaded, before
// the host can reach an entry point, the entry points are given the editor's pieces, so that every
// instance a host makes has its layout, its keyboard shortcuts and its band switches' shift-click.

#include "core/AUFactory.h"
#include "editor/EditorPieces.h"

namespace
{
struct EntryPointsWithEditor
{
  EntryPointsWithEditor() { SetPlugEditorPieces(MakeEditorPieces()); }
};

const EntryPointsWithEditor kEntryPointsWithEditor;
} // namespace
