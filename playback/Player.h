// The playback engine every medium is played through. TPlayer owns what all
// engines share: the "Player.*" entities the skin, keys and menus address,
// the play/pause state, relative seeking by the configured steps, frame
// stepping, the position shown ten times a second and the reaction to the
// end of the medium. Engines override only the Do* operations and the two
// time queries; nothing here knows a media framework.
#pragma once

#include "Entities.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TAdvancedINIFile;

// Media times are 100 ns units.
constexpr int64_t OneSecond = 10'000'000;

// What an engine needs from the program around it.
struct TPlayerContext {
    TEntityManager* Entities = nullptr;
    TAdvancedINIFile* Settings = nullptr;
    // A message for the user ("E:..." for a failing backend step); may be empty.
    std::function<void(const std::string&)> ShowAlert;
    // Shows a skin window by id and returns when it has closed; may be empty.
    std::function<void(const std::string&)> ShowModalById;
    // The program's folder, where decoders shipped with it live ("Codecs/").
    std::string ProgramFolder;
};

class TPlayer {
public:
    explicit TPlayer(TPlayerContext Context);
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Opens a medium (closing any previous one); false when the engine
    // cannot open it, and then nothing is registered.
    bool LoadFile(const std::string& FileName);
    // Closes the medium if one is loaded; idempotent. Engines whose
    // destructor releases resources DoClose needs call it themselves.
    void Close();
    void Play();
    void Pause();
    void TogglePlayPause();
    // Seeks by a signed number of seconds given as text; text that is not
    // a number seeks to the current position.
    void SeekBy(const std::string& Seconds);
    // The end of the medium: queues pause, rewind and the next entry.
    void OnComplete();

    const std::string& FileName() const { return FFileName; }
    bool HasVideo() const { return FHasVideo; }
    bool HasAudio() const { return FHasAudio; }
    bool Playing() const { return FPlay && FPlay->Value > 0; }

    // Engine operations.
    virtual bool DoLoadFile(const std::string& FileName);
    virtual void DoClose() {}
    virtual void DoCreateEntities() {}
    virtual void DoDestroyEntities() {}
    virtual void DoPlay() {}
    virtual void DoPause() {}
    virtual void DoStop() {}
    virtual void DoSeek(int64_t /*Target*/) {}
    virtual void DoFrameStep();
    virtual void DoFrameBack();
    // A menu key ("Up", "Down", "Left", "Right", "Select") while no popup
    // menu is open: an engine showing a menu of its own (a DVD's) moves
    // through it and answers true; the others ignore it.
    virtual bool DoMenuKey(const std::string& /*Key*/) { return false; }
    virtual int64_t GetPosition() { return 0; }
    virtual int64_t GetDuration() { return 60 * OneSecond; }

protected:
    TEntityManager& Entities() { return *FContext.Entities; }
    // The settings text of Key; empty without a settings store.
    std::string Setting(const std::string& Key);

    TPlayerContext FContext;
    std::string FFileName;
    int64_t FFrameDuration = 0;
    bool FHasVideo = false;
    bool FHasAudio = false;

private:
    void CreateEntities();
    void DestroyEntities();
    void UpdatePosition(TEntityHolder* Sender);
    void OnSeek(TEntityHolder* Sender);
    void OnSeekTo(TEntityHolder* Sender);
    // "Player.FrameStep" and "Player.FrameBack": the frame steps of "Player.SeekTo".
    void OnFrameKey(TEntityHolder* Sender);
    void OnPlay(TEntityHolder* Sender);
    void OnPause(TEntityHolder* Sender);
    // "Player.Title": the tags' artist and title, else the bare file name.
    std::string MediaTitle(const std::string& FileName);
    void SetPlayState(bool Playing);

    std::unique_ptr<TBaseEntity> FSeek;
    std::unique_ptr<TBaseEntity> FPlay;
    std::unique_ptr<TBaseEntity> FPause;
};

// The title shown for a medium: "artist - title" when the tags name a
// title, the file name without its folder otherwise.
std::string PlayerTitle(const std::string& FileName, const std::string& TagArtist, const std::string& TagTitle);
