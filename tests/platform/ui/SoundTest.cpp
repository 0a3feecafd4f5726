// Sound output: the beeps' sound events, the multimedia library's sndPlaySoundA served by name,
// a hook that hears sounds and beeps in their order, and a machine without an audio device,
// which the log hears of once.
#include "platform/ui/Sound.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/WinError.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sound_test
{
using namespace korvo::ui;

// Every test here starts with a probe that reports no audio device and a sink that gathers log
// lines in logged. Both setters return what they replace, and TearDown puts that back, so that
// later tests don't meet this fixture's functions.
class SoundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Output state left by an earlier test could hold back the missing-device line, which is
        // logged once until the next reset, and the counts of logged would be wrong.
        ResetSoundOutput();
        m_previousProbe = SetAudioDeviceProbe([] { return false; });
        // The sink captures this, so it must be replaced before the fixture is destroyed.
        m_previousSink = SetSoundLogSink([this](const CString& line) { logged.push_back(line.GetString()); });
    }
    void TearDown() override
    {
        // An empty hook takes out the one a test has set. That hook may refer to a local vector of
        // the test body, which no longer exists here.
        SetSoundHook({});
        SetAudioDeviceProbe(m_previousProbe);
        SetSoundLogSink(m_previousSink);
        ResetSoundOutput();
    }

    std::vector<std::string> logged;

private:
    AudioDeviceProbe m_previousProbe;
    SoundLogSink m_previousSink;
};

TEST_F(SoundTest, BeepTypesTakeTheDesktopsSoundEvents)
{
    // The last row adds button bits to an icon and still gives dialog-warning, so the buttons must
    // not affect the choice. 0xFFFFFFFF has the icon bits set too, yet gives the plain bell.
    const struct
    {
        UINT type;
        const char* event;
    } cases[] = {
        {0xFFFFFFFFu, "bell"},
        {MB_OK, "bell"},
        {MB_ICONHAND, "dialog-error"},
        {MB_ICONQUESTION, "dialog-question"},
        {MB_ICONEXCLAMATION, "dialog-warning"},
        {MB_ICONASTERISK, "dialog-information"},
        {MB_ICONEXCLAMATION | MB_YESNO, "dialog-warning"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(BeepSoundEvent(c.type), c.event) << c.type;
}

TEST_F(SoundTest, TheMultimediaLibraryByNameAndOneHookForSoundsAndBeeps)
{
    std::vector<SoundRequest> heard;
    SetSoundHook([&heard](const SoundRequest& request) { heard.push_back(request); });
    HMODULE winmm = LoadLibrary("WINMM.DLL");
    ASSERT_NE(winmm, nullptr);
    using SoundProc = BOOL (*)(LPCSTR, UINT);
    // GetProcAddress returns an untyped function pointer, so SoundProc has to match the real
    // signature of sndPlaySoundA.
    auto play = reinterpret_cast<SoundProc>(GetProcAddress(winmm, "sndPlaySoundA"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(GetProcAddress(winmm, "PlaySoundW"), nullptr);

    EXPECT_TRUE(play("\\sounds\\alarm.wav", SND_ASYNC | SND_NODEFAULT));
    // With a hook set, sounds and beeps succeed although the probe reports no device, and logged
    // stays empty to the end of this test.
    EXPECT_TRUE(::MessageBeep(0xFFFFFFFF));
    EXPECT_TRUE(play(nullptr, 0));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[0].beep);
    EXPECT_EQ(heard[0].path, "\\sounds\\alarm.wav");
    EXPECT_EQ(heard[0].flags, SND_ASYNC | SND_NODEFAULT);
    EXPECT_TRUE(heard[1].beep);
    EXPECT_EQ(heard[1].beepType, 0xFFFFFFFFu);
    // A null name reaches the hook as a request with an empty path.
    EXPECT_EQ(heard[2].path, "");
    // Sounds in memory and loops are not offered.
    EXPECT_FALSE(play("\\sounds\\alarm.wav", SND_ASYNC | SND_LOOP));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The refused loop never got to the hook, so the count is still three.
    EXPECT_EQ(heard.size(), 3u);
    FreeLibrary(winmm);
    EXPECT_TRUE(logged.empty());
}

TEST_F(SoundTest, WithoutAnAudioDeviceNothingSoundsAndTheLogHearsItOnce)
{
    const std::string wave = korvo::test::NewTestFolder() + "/alarm.wav";
    korvo::test::WriteText(wave, "RIFF");
    EXPECT_FALSE(PlayBeep(MB_ICONEXCLAMATION));
    EXPECT_FALSE(sndPlaySoundA(SystemPath(wave), SND_ASYNC | SND_NODEFAULT));
    // MessageBeep reports success even where PlayBeep returns false for want of a device.
    EXPECT_TRUE(::MessageBeep(MB_OK));
    // Three attempts met the missing device, but only the first left a line.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("No audio device"), std::string::npos);

    // A file that is not there is told apart from the missing device.
    SetLastError(0);
    EXPECT_FALSE(sndPlaySoundA(SystemPath(korvo::test::NewTestFolder() + "/none.wav"), SND_ASYNC));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(logged.size(), 1u);

    // A fresh start tells it again.
    ResetSoundOutput();
    EXPECT_FALSE(PlayBeep(0));
    EXPECT_EQ(logged.size(), 2u);
}
} // namespace sound_test
