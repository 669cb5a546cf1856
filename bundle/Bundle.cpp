// The bundle has no code of its own: the plug-in's libraries are linked into it whole (the static
// objects' initialiser included, which nothing refers to), and the export map leaves only
// TALVO_Entry and TALVO_Factory (core/AUFactory.cpp) visible to the host.
