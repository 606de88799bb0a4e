// The media file types the program knows: three comma-separated extension
// lists in the settings, and the open-file dialog's filter built from them.
#pragma once

#include <string>
#include <string_view>

class TAdvancedINIFile;

class TWINtegrator {
public:
    // Kinds of GetMask.
    static constexpr int AllFiles = 0;
    static constexpr int PlayListFiles = 1;
    static constexpr int VideoFiles = 2;
    static constexpr int AudioFiles = 3;

    explicit TWINtegrator(TAdvancedINIFile& Settings) : FSettings(Settings) {}

    // Writes the built-in lists over whatever the user's file held; run at
    // every start, so these lists are the ones in force.
    void ResetLists();
    // The built-in comma-separated list of a kind (1 to 3); empty otherwise.
    static std::string_view BuiltInList(int Kind);
    // True when the built-in video or audio list holds the extension (with
    // or without its point, any letter case): what a folder scan adds.
    static bool IsBuiltInMediaExtension(std::string_view Extension);
    // "*.ext;" for each extension of the kind's list, lower case; kind 0 is
    // the playlist, video and audio masks in that order; other kinds are empty.
    std::string GetMask(int Kind);
    // "description|mask|..." pairs for the open-file dialog.
    std::string GetFilter();

private:
    TAdvancedINIFile& FSettings;
};

// A "description|mask|description|mask" filter in the form Qt's file dialog
// takes: "Description (*.a *.b);;...". A description's own parenthesised
// mask is replaced by the pattern list, and "*.*" becomes "*" because names
// need no extension on this platform.
std::string QtFileDialogFilter(std::string_view Filter);
