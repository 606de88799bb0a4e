// The screen saver follows the registry's "System.SupressScreenSaver", the
// value players set on play and pause, through one desktop switch.
#include "Entities.h"
#include "SysHelper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TInhibitLog {
    int Inhibits = 0;
    int Releases = 0;
    bool Held() const { return Inhibits > Releases; }
};

class TFakeInhibitor : public TScreenSaverInhibitor {
public:
    explicit TFakeInhibitor(TInhibitLog* Log) : FLog(Log) {}
    std::optional<uint32_t> Inhibit() override
    {
        ++FLog->Inhibits;
        return 7u;
    }
    void UnInhibit(uint32_t Cookie) override
    {
        EXPECT_EQ(Cookie, 7u);
        ++FLog->Releases;
    }

private:
    TInhibitLog* FLog;
};

TEST(ScreenSaverFollower, TheScreenSaverIsHeldOffWhileTheValueIsAboveZero)
{
    TEntityManager Entities;
    TBaseEntity Suppress(0, 0, 0);
    TBaseEntity Timer(0, 0, 0);
    Entities.SetEntity("System.SupressScreenSaver", &Suppress);
    Entities.SetEntity("System.Timer", &Timer);
    TInhibitLog Log;
    TSysHelper Helper(std::make_unique<TFakeInhibitor>(&Log));
    auto Follower = std::make_unique<TScreenSaverFollower>(Entities, Helper);
    EXPECT_FALSE(Helper.ScreenSaverSuppressed);
    Entities.SetValue("System.SupressScreenSaver", 1);
    EXPECT_TRUE(Helper.ScreenSaverSuppressed);
    EXPECT_TRUE(Log.Held());
    Entities.SetValue("System.SupressScreenSaver", 3);
    EXPECT_EQ(Log.Inhibits, 1) << "one inhibition however often the value changes";
    Entities.SetValue("System.SupressScreenSaver", 0);
    EXPECT_FALSE(Log.Held());
    // A value changed without a notification is seen at the next tick.
    Suppress.Value = 1;
    Entities.SetValue("System.Timer", 1);
    EXPECT_TRUE(Log.Held());
    Entities.SetValue("System.SupressScreenSaver", -1);
    EXPECT_FALSE(Log.Held());
    Entities.SetValue("System.SupressScreenSaver", 1);
    // The follower goes with the user interface: its inhibition goes with it.
    Follower.reset();
    EXPECT_FALSE(Log.Held());
    EXPECT_EQ(Log.Inhibits, 3);
    Entities.SetValue("System.SupressScreenSaver", 0);
    Entities.SetEntity("System.SupressScreenSaver", static_cast<TEntity*>(nullptr));
    Entities.SetEntity("System.Timer", static_cast<TEntity*>(nullptr));
}

}  // namespace
