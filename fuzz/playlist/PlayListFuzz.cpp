// One playlist reader (chosen at build time) over arbitrary bytes: it must
// add what it can and never crash, hang or read out of bounds.
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "Settings.h"

#include <cstddef>
#include <cstdint>

namespace {

class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator(Settings);
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList(Entities, Settings, Integrator, Dialogs, Reader);
    // An entry before reading: titles and bookmarks given ahead of any path
    // land on it.
    PlayList.AddFile("/before.avi");
    TMemoryStream Source(std::string_view(reinterpret_cast<const char*>(Data), Size));
    PLAYLIST_READER(PlayList, Source);
    // What was read must survive the writer and the sorts.
    (void)M3UText(PlayList.Entries);
    PlayList.Sort("FileName");
    PlayList.Sort("Title");
    return 0;
}
