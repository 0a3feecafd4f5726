// The threshold colour table dialog (119): bands added and cut, band bounds that keep the
// limits ascending, range ends refused or held 1e-34 apart, range ends by value type, the mode
// switches and their colours, the band arrows taking a typed number first, what is enabled,
// the dialog's own copy, and a picture.
#include "korvo/objects/detail/MezekDlg.h"

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/InputSimulation.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

using namespace korvo::test;

namespace
{
class MezekDlgTest : public testing::Test
{
protected:
    void SetUp() override { LoadEnglishLanguageLibrary(); }
    EnglishResources resources;
};

CMezek FloatTable(float low, float high)
{
    CMezek table;
    table.m_rangeLow = std::bit_cast<DWORD>(low);
    table.m_rangeHigh = std::bit_cast<DWORD>(high);
    return table;
}

std::vector<float> Limits(const CMezek& table)
{
    std::vector<float> limits;
    for (int i = 0; i < table.m_limits.GetSize(); ++i)
        limits.push_back(table.m_limits.GetFloat(i));
    return limits;
}
} // namespace

TEST_F(MezekDlgTest, BandsAreAddedAtTheHighEndAndCutFromTheTop)
{
    CMezekDlg dialog(nullptr, FloatTable(0, 100), 2, TRUE);
    dialog.SetBandCount(3);
    EXPECT_EQ(Limits(dialog.GetTable()), (std::vector<float>{100, 100}));
    ASSERT_EQ(dialog.GetTable().m_colors.GetSize(), 3);
    EXPECT_EQ(dialog.GetTable().m_colors.GetAt(2), 0xFFFFFFu);
    dialog.SetBandCount(40);
    EXPECT_EQ(dialog.GetTable().GetBandCount(), 16);
    dialog.SetCurrentBand(12);
    dialog.SetBandCount(2);
    EXPECT_EQ(dialog.GetTable().GetBandCount(), 2);
    EXPECT_EQ(dialog.GetTable().m_colors.GetSize(), 2);
    EXPECT_EQ(dialog.GetCurrentBand(), 2);
    dialog.SetBandCount(0);
    EXPECT_EQ(dialog.GetTable().GetBandCount(), 1);
    dialog.SetCurrentBand(5);
    EXPECT_EQ(dialog.GetCurrentBand(), 1);
}

TEST_F(MezekDlgTest, BandBoundsKeepTheLimitsAscendingWithinTheRange)
{
    CMezek table = FloatTable(0, 100);
    table.m_limits.AddFloat(30);
    table.m_limits.AddFloat(40);
    table.m_limits.AddFloat(60);
    table.m_colors.SetSize(4);
    CMezekDlg dialog(nullptr, table, 2, TRUE);
    struct Case
    {
        int band;
        bool lower;
        float value;
        std::vector<float> limits;
    };
    const Case cases[] = {
        {2, true, 50, {50, 50, 60}},   // band 2's lower bound is limit 0; limit 1 (40) rises
        {3, false, 20, {20, 20, 20}},  // band 3's upper bound is limit 2; the ones below fall
        {4, true, 150, {20, 20, 100}}, // limited to the range
        {1, true, 70, {20, 20, 100}},  // band 1 has no lower limit: nothing changes
        {4, false, 5, {20, 20, 100}},  // the last band has no upper limit
        {1, false, -10, {0, 20, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "band " << c.band << (c.lower ? " lower " : " upper ") << c.value);
        dialog.SetCurrentBand(c.band);
        if (c.lower)
            dialog.SetLowerBound(c.value);
        else
            dialog.SetUpperBound(c.value);
        EXPECT_EQ(Limits(dialog.GetTable()), c.limits);
    }
}

TEST_F(MezekDlgTest, RangeEndsAreRefusedOrKeptApartByTheirType)
{
    // Float: a low end above the high end is refused; one too close is held 1e-34 below.
    CMezek table = FloatTable(1e-33f, 1e-33f);
    table.m_limits.AddFloat(1e-33f);
    table.m_colors.SetSize(2);
    CMezekDlg dialog(nullptr, table, 2, TRUE);
    EXPECT_FALSE(dialog.SetLowEnd(std::bit_cast<DWORD>(2e-33f)));
    EXPECT_TRUE(dialog.SetLowEnd(std::bit_cast<DWORD>(1e-33f)));
    EXPECT_EQ(dialog.GetTable().GetLow(2), 1e-33f - 1e-34f);
    EXPECT_TRUE(dialog.SetHighEnd(std::bit_cast<DWORD>(1e-33f - 1e-34f)));
    EXPECT_EQ(dialog.GetTable().GetHigh(2), 1e-33f - 1e-34f + 1e-34f);
    EXPECT_FALSE(dialog.SetLowEnd(std::bit_cast<DWORD>(std::numeric_limits<float>::quiet_NaN())));

    // Long: limits below a raised low end rise to it, above a lowered high end fall to it.
    CMezek longs;
    longs.m_limits.AddFloat(10);
    longs.m_limits.AddFloat(20);
    longs.m_limits.AddFloat(50);
    longs.m_colors.SetSize(4);
    CMezekDlg longDialog(nullptr, longs, 1, TRUE);
    EXPECT_TRUE(longDialog.SetLowEnd(30));
    EXPECT_EQ(Limits(longDialog.GetTable()), (std::vector<float>{30, 30, 50}));
    EXPECT_TRUE(longDialog.SetHighEnd(40));
    EXPECT_EQ(Limits(longDialog.GetTable()), (std::vector<float>{30, 30, 40}));
    EXPECT_FALSE(longDialog.SetHighEnd(static_cast<DWORD>(-5)));
    EXPECT_EQ(longDialog.GetTable().m_rangeHigh, 40u);

    // Short: compared as 16-bit numbers, whatever the high half holds.
    CMezek shorts;
    shorts.m_rangeLow = 0xFFFF0000u; // 0
    shorts.m_rangeHigh = 10;         // 10
    CMezekDlg shortDialog(nullptr, shorts, 0, TRUE);
    EXPECT_TRUE(shortDialog.SetLowEnd(0x0000FFFBu));  // -5
    EXPECT_FALSE(shortDialog.SetLowEnd(0xFFFF000Bu)); // 11
    EXPECT_EQ(shortDialog.GetTable().GetLow(0), -5.0f);
}

TEST_F(MezekDlgTest, ModeSwitchesKeepTheColoursTheModeNeeds)
{
    CMezek table;
    table.m_limits.AddFloat(50);
    table.m_colors.Add(0x123456);
    CMezekDlg dialog(nullptr, table, 1, TRUE);
    dialog.SetCurrentBand(2);
    dialog.SetMode(CMezek::kModeGradient);
    EXPECT_EQ(dialog.GetTable().m_limits.GetSize(), 0);
    ASSERT_EQ(dialog.GetTable().m_colors.GetSize(), 2);
    EXPECT_EQ(dialog.GetTable().m_colors.GetAt(1), 0x123456u);
    EXPECT_EQ(dialog.GetCurrentBand(), 1);
    dialog.SetMode(CMezek::kModeBands);
    EXPECT_EQ(dialog.GetTable().m_colors.GetSize(), 1);
    EXPECT_EQ(dialog.GetTable().m_nMode, CMezek::kModeBands);
    // One colour going to the gradient gets the second one.
    dialog.SetMode(CMezek::kModeGradient);
    EXPECT_EQ(dialog.GetTable().m_colors.GetAt(1), 0x0080FFu);
    dialog.SetMode(CMezek::kModeStep);
    dialog.SetMode(CMezek::kModeBands);
    EXPECT_EQ(dialog.GetTable().m_nMode, CMezek::kModeBands);
    EXPECT_EQ(dialog.GetTable().m_colors.GetSize(), 1);
}

TEST_F(MezekDlgTest, TheFieldsArrowsAndButtonsOfTheDialog)
{
    CMezek table = FloatTable(0, 100);
    table.m_colors.SetAt(0, RGB(0, 128, 0));
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(200, 0, 0);
        return TRUE;
    });
    for (const BOOL allowBands : {TRUE, FALSE})
    {
        SCOPED_TRACE(allowBands);
        CMezekDlg dialog(nullptr, table, 2, allowBands);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            EXPECT_EQ(IsItemEnabled(dialog, IDC_COLOR_MODE_1), allowBands != FALSE);
            EXPECT_EQ(ItemText(dialog, IDC_STATE_COUNT), "1");
            EXPECT_EQ(ItemText(dialog, IDC_RANGE_HIGH), "100");
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_STATE_SPIN));
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_BAND_LOW));
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_BAND_HIGH));
            TypeAndLeave(dialog, IDC_STATE_COUNT, "3");
            EXPECT_TRUE(IsItemEnabled(dialog, IDC_STATE_SPIN));
            EXPECT_TRUE(IsItemEnabled(dialog, IDC_BAND_HIGH));
            EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "100");
            TypeAndLeave(dialog, IDC_BAND_HIGH, "25");
            TypeAndLeave(dialog, IDC_BAND_HIGH, "not a number");
            EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "25");
            // A band number typed is taken before the arrow moves on from it.
            HWND band = ::GetDlgItem(dialog.m_hWnd, IDC_CURRENT_BAND);
            ::SetFocus(band);
            ::SetWindowText(band, "2");
            RECT arrows;
            ::GetClientRect(::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN), &arrows);
            SimulateClick(::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN), POINT{arrows.right / 2, 2});
            EXPECT_EQ(dialog.GetCurrentBand(), 3);
            EXPECT_EQ(ItemText(dialog, IDC_CURRENT_BAND), "3");
            EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "100");
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_BAND_HIGH));
            SimulateClick(::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN),
                          POINT{arrows.right / 2, arrows.bottom - 2});
            EXPECT_EQ(dialog.GetCurrentBand(), 2);
            EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "25");
            Click(dialog, IDC_FOREGROUND_COLOR);
            EXPECT_EQ(dialog.GetTable().m_colors.GetAt(1), RGB(200, 0, 0));
            // A low end above the high end shows the old value again.
            TypeAndLeave(dialog, IDC_RANGE_LOW, "500");
            EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "0");
            if (allowBands)
            {
                Click(dialog, IDC_COLOR_MODE_1);
                EXPECT_EQ(dialog.GetTable().m_nMode, CMezek::kModeBands);
            }
            // The gradient: no bands to edit, the end colour button.
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
            Click(dialog, IDC_COLOR_MODE_2);
            EXPECT_TRUE(IsItemChecked(dialog, IDC_COLOR_MODE_2));
            for (const int id :
                 {IDC_STATE_COUNT, IDC_CURRENT_BAND, IDC_BAND_LOW, IDC_BAND_HIGH, IDC_STATE_SPIN})
                EXPECT_FALSE(IsItemEnabled(dialog, id)) << id;
            EXPECT_TRUE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
            Click(dialog, IDC_BACKGROUND_COLOR);
            EXPECT_EQ(dialog.GetTable().m_colors.GetAt(1), RGB(200, 0, 0));
            if (allowBands)
                SaveScreenshot(dialog.m_hWnd, "color_table_dialog.png");
            Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(dialog.GetTable().m_nMode, CMezek::kModeGradient);
        // The table given stays as it was: the owner takes the dialog's.
        EXPECT_EQ(table.m_colors.GetSize(), 1);
        EXPECT_EQ(table.m_nMode, CMezek::kModeStep);
    }
    SetColorDialogHook({});
}

TEST_F(MezekDlgTest, APictureOfTheBands)
{
    CMezek table = FloatTable(-50, 150);
    table.m_limits.AddFloat(0);
    table.m_limits.AddFloat(100);
    table.m_colors.SetSize(3);
    table.m_nMode = CMezek::kModeBands;
    CMezekDlg dialog(nullptr, table, 2, TRUE);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        dialog.SetCurrentBand(2);
        dialog.UpdateControls();
        EXPECT_EQ(ItemText(dialog, IDC_BAND_LOW), "0");
        EXPECT_EQ(ItemText(dialog, IDC_BAND_HIGH), "100");
        EXPECT_EQ(ItemText(dialog, IDC_RANGE_LOW), "-50");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_COLOR_MODE_1));
        SaveScreenshot(dialog.m_hWnd, "color_table_bands.png");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
