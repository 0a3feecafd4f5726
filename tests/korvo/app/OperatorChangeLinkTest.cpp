// What the main window does with an operator's committed value change that a page view hands
// it: the day file's record, the event lines by the event options, and the repeat timing of
// held controls.
#include "tests/support/RunModeFixture.h"

#include "korvo/screens/PageViewLinks.h"

namespace korvo::test
{
namespace
{
class OperatorChangeLinkTest : public RunModeFixture
{};

TEST_F(OperatorChangeLinkTest, TheMainWindowRecordsAndLogsAnOperatorsChange)
{
    ASSERT_EQ(CSeam<PageViewFrameLink>::Get(), static_cast<PageViewFrameLink*>(frame));
    CPMaker variable;
    variable.SetText(kPMakerName, "Pump");
    CPMakerExtend copy(variable, nullptr);
    copy.Flags.Confirm = 1;

    CSeam<PageViewFrameLink>::Get()->RecordValueChange(variable, "cleaning");
    EXPECT_EQ(dayFile.valueChanges, (std::vector<std::string>{"Pump: cleaning"}));

    // Without the event switches nothing is written; with them the value line and, for a
    // confirmed change, the comment line; restricted to confirmed changes, an unconfirmed one
    // writes nothing.
    const int before = frame->m_lineCounter;
    CSeam<PageViewFrameLink>::Get()->LogOperatorChange(copy, "5", "cleaning");
    EXPECT_EQ(frame->m_lineCounter, before);
    frame->SetEventLinesSwitch(TRUE);
    frame->SetValueChangeLinesSwitch(TRUE);
    CSeam<PageViewFrameLink>::Get()->LogOperatorChange(copy, "5", "cleaning");
    EXPECT_EQ(frame->m_lineCounter, before + 2);
    frame->SetValueChangeCommentSwitch(TRUE);
    CSeam<PageViewFrameLink>::Get()->LogOperatorChange(copy, "6", "cleaning");
    EXPECT_EQ(frame->m_lineCounter, before + 4);
    copy.Flags.Confirm = 0;
    CSeam<PageViewFrameLink>::Get()->LogOperatorChange(copy, "7", "");
    EXPECT_EQ(frame->m_lineCounter, before + 4);

    EXPECT_EQ(CSeam<PageViewFrameLink>::Get()->GetAutoRepeatDelay(), frame->m_keyRepeatDelay);
}
} // namespace
} // namespace korvo::test
