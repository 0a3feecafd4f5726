// Switches in run mode. Opening a template instance: a template page of 500 objects (value
// texts, bars and two-state buttons over 8 "@" parameters, texts taking 20 switch texts by
// their index), opened by a press and release of its template switch on a run-mode page:
//   - TemplateInstanceOpen: from the button messages to the instance page bound and its
//     window made (closing it again is not timed);
//   - TemplateInstanceOpening: the opening alone, the switch's action as the release calls it
//     (CKorvolibView::SwitchPage), without the press's tracking (the pressed and released looks
//     drawn through the press's off-screen buffer), which any button press pays;
//   - TemplateInstanceShown: the same and the window's first painting;
//   - PlainPageClone: the peer, COnePage::Clone of the same template page.
// Faces: 1,000 buttons of one face (caption centred on a coloured face, the same font) drawn
// into an image, as a step button, a page switch and the set-value button they share the face
// with (the peer).
// Goals: the instance within 2x the clone and under 20 ms with its window (both the press row and
// the opening row are held to them); each face within 1.1x the set-value button.
#include "bench/support/BenchMain.h"

#include "bench/korvo_screens/BenchPageWindow.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/StepButton.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/Text.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kTemplateObjects = 500;
constexpr int kParameters = 8;
constexpr int kTexts = 20;
constexpr int kFaces = 1000;

// The application's side the objects draw with: its font tables and memory context.
class BenchApplication : public CObjectApplicationLink
{
public:
    BenchApplication()
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, "Arial");
        font.lfHeight = -12;
        fontId = static_cast<WORD>(tables.AddFont(font));
    }
    ~BenchApplication() override { tables.DeleteAll(); }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;
    CDC memory;
    WORD fontId = 0;
};

// The main window's state of run mode with operator actions, for as long as it lives.
struct OperatorRunMode
{
    OperatorRunMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
    }
    ~OperatorRunMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = CMainFrameState::kLevelAfterStart;
        state.m_operatorActions = 0;
    }
    OperatorRunMode(const OperatorRunMode&) = delete;
    OperatorRunMode& operator=(const OperatorRunMode&) = delete;
};

void Place(COnePage& page, CKisRect* object, RECT where)
{
    object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
    auto* item = new COneItem;
    item->m_rcDesign = MakeDesignRect(where);
    item->m_rect = where;
    item->AddObject(object);
    page.AddItem(item);
}

// 500 objects on a grid of 20 x 25 cells of 40 x 24 pixels: in turn a value text, a bar and a
// two-state button over parameter i % 8, and two texts taking switch text i % 20.
COnePage* MakeTemplatePage(WORD font)
{
    auto* page = new COnePage;
    page->m_strName = "Unit";
    page->m_nNumber = 90;
    page->m_rcPage = RECT{0, 0, 800, 600};
    page->m_crBack = RGB(255, 255, 255);
    page->m_nFlags = COnePage::kTemplate | COnePage::kSwitchCloses;
    for (int p = 0; p < kParameters; ++p)
    {
        char name[8];
        std::snprintf(name, sizeof name, "P%d", p + 1);
        page->m_params.Add(name);
    }
    page->m_nParamCount = kParameters;
    for (int i = 0; i < kTemplateObjects; ++i)
    {
        const RECT where{(i % 20) * 40 + 1, (i / 20) * 24 + 1, (i % 20) * 40 + 39, (i / 20) * 24 + 23};
        char parameter[8];
        std::snprintf(parameter, sizeof parameter, "@P%d", i % kParameters + 1);
        switch (i % 5)
        {
        case 0: {
            auto* value = new CDynText;
            value->SetValueType(CDynText::kTypeFloat);
            value->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeFloat);
            value->m_nFont = font;
            value->SetVarName(CDynText::kValueSlot, parameter);
            Place(*page, value, where);
            break;
        }
        case 1: {
            auto* bar = new CHorizontalBarNew;
            bar->m_nFlagsA = CNewBar::kFrame;
            bar->SetVarName(CBarIndicator::kMainSlot, parameter);
            Place(*page, bar, where);
            break;
        }
        case 2: {
            auto* button = new C2StButton;
            button->SetLookCount(2);
            button->m_captions.SetAt(0, "Off");
            button->m_captions.SetAt(1, "On");
            button->m_nFont = font;
            button->SetVarName(C2StButton::kMainSlot, parameter);
            Place(*page, button, where);
            break;
        }
        default: {
            auto* text = new CText;
            text->m_strText = "own";
            text->m_nTextIndex = static_cast<SHORT>(i % kTexts);
            text->m_nFont = font;
            text->m_nFontHeight = 12;
            Place(*page, text, where);
            break;
        }
        }
    }
    return page;
}

// A run-mode page holding the template switch at (20, 20)-(120, 80), the template page
// beside it in the document, and the switch's eight variables.
struct InstanceBench
{
    BenchApplication application;
    std::vector<std::unique_ptr<CPMaker>> variables;
    CSwitchTemplate* button = nullptr;
    COnePage* templatePage = nullptr;
    std::unique_ptr<BenchPageWindow> window;

    InstanceBench()
    {
        window = std::make_unique<BenchPageWindow>(
            400, 300, 400, 300,
            [this](COnePage& page) {
                button = new CSwitchTemplate;
                button->m_targetName = "Unit";
                button->m_windowTitle = "Unit";
                button->ResizeParameterLists(kParameters + 1);
                for (int p = 0; p < kParameters; ++p)
                {
                    auto variable = std::make_unique<CPMaker>();
                    variable->PMakerType = kTypeInternal;
                    variable->Flags.ConstType = kValueFloat;
                    char name[8];
                    std::snprintf(name, sizeof name, "V%d", p + 1);
                    variable->SetText(kPMakerName, name);
                    variable->SetFloat(10.0f * p);
                    button->SetVarName(p + 1, name);
                    button->SetVar(p + 1, variable.get());
                    variables.push_back(std::move(variable));
                }
                for (int t = 0; t < kTexts; ++t)
                {
                    char text[16];
                    std::snprintf(text, sizeof text, "text %d", t);
                    button->m_texts.Add(text);
                }
                Place(page, button, RECT{20, 20, 120, 80});
            },
            &application);
        templatePage = MakeTemplatePage(application.fontId);
        window->document.pages.Add(templatePage);
        button->SetTargetPage(templatePage);
        if (window->view)
            window->view->m_nMode = CKorvolibView::kModeRun;
    }

    void Click()
    {
        window->view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
        window->view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    }

    // What the release of the press above does once its tracking has ended.
    void OpenByAction() { window->view->SwitchPage(*button, POINT{50, 50}); }

    // The instance's window and page go, as closing them in the program does.
    bool CloseInstance()
    {
        CWnd* instance = button->GetInstanceWindow();
        if (!instance)
            return false;
        instance->DestroyWindow();
        AfxPumpWaitingMessages();
        CObArray& pages = window->document.pages;
        while (pages.GetSize() > 2)
        {
            delete pages.GetAt(pages.GetSize() - 1);
            pages.RemoveAt(pages.GetSize() - 1);
        }
        button->SetInstanceOpen(FALSE);
        return true;
    }
};

enum class InstanceMeasure
{
    press,
    pressAndPaint,
    actionAlone,
};

void MeasureInstance(benchmark::State& state, InstanceMeasure measure)
{
    OperatorRunMode runMode;
    InstanceBench bench;
    if (!bench.window->view)
    {
        state.SkipWithError("no page view");
        return;
    }
    for (auto _ : state)
    {
        if (measure == InstanceMeasure::actionAlone)
            bench.OpenByAction();
        else
            bench.Click();
        if (measure == InstanceMeasure::pressAndPaint)
            AfxPumpWaitingMessages();
        state.PauseTiming();
        const bool opened = bench.CloseInstance();
        state.ResumeTiming();
        if (!opened)
        {
            state.SkipWithError("the switch opened no instance");
            break;
        }
    }
    state.counters["objects"] = kTemplateObjects;
}

void TemplateInstanceOpen(benchmark::State& state)
{
    MeasureInstance(state, InstanceMeasure::press);
}
BENCHMARK(TemplateInstanceOpen)->Unit(benchmark::kMillisecond);

void TemplateInstanceOpening(benchmark::State& state)
{
    MeasureInstance(state, InstanceMeasure::actionAlone);
}
BENCHMARK(TemplateInstanceOpening)->Unit(benchmark::kMillisecond);

void TemplateInstanceShown(benchmark::State& state)
{
    MeasureInstance(state, InstanceMeasure::pressAndPaint);
}
BENCHMARK(TemplateInstanceShown)->Unit(benchmark::kMillisecond);

void PlainPageClone(benchmark::State& state)
{
    BenchApplication application;
    std::unique_ptr<COnePage> page(MakeTemplatePage(application.fontId));
    for (auto _ : state)
    {
        COnePage* copy = page->Clone();
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
}
BENCHMARK(PlainPageClone)->Unit(benchmark::kMillisecond);

// The face all three kinds share: caption centred both ways on light blue.
constexpr DWORD kFace = (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift) & ~kFaceColorMask) |
                        2u << kFaceHAlignShift | 2u << kFaceVAlignShift | RGB(176, 208, 240);

CKisRect* MakeFace(int kind, WORD font)
{
    switch (kind)
    {
    case 0: {
        auto* button = new CSetValue;
        button->m_caption = "Auto";
        button->m_faceWord = kFace;
        button->m_nFont = font;
        button->m_nFontHeight = 12;
        return button;
    }
    case 1: {
        auto* button = new CStepButton;
        button->SetStateCount(3);
        for (int look = 0; look < 3; ++look)
        {
            button->m_captions.SetAt(look, "Auto");
            button->m_faceWords.SetAt(look, kFace);
        }
        button->m_nFont = font;
        button->m_nFontHeight = 12;
        return button;
    }
    default: {
        auto* button = new CSwitchPage;
        button->m_targetName = "Flows";
        button->m_captions.SetAt(0, "Auto");
        button->m_faceWords.SetAt(0, kFace);
        button->m_nFont = font;
        button->m_nFontHeight = 12;
        return button;
    }
    }
}

// 1,000 buttons of one kind on a grid of 25 x 40 cells of 64 x 25 pixels, drawn into an image.
void MeasureFaces(benchmark::State& state, int kind)
{
    BenchApplication application;
    GraphicObjectLinks links = GetGraphicObjectLinks();
    links.application = &application;
    CScopedGraphicObjectLinks installed(links);
    std::vector<std::unique_ptr<CKisRect>> objects;
    std::vector<POINT> origins;
    for (int i = 0; i < kFaces; ++i)
    {
        objects.emplace_back(MakeFace(kind, application.fontId));
        objects.back()->SetRect(RECT{0, 0, 62, 23});
        objects.back()->RecalcMetrics();
        origins.push_back(POINT{(i % 25) * 64 + 1, (i / 25) * 25 + 1});
    }
    CClientDC screen(nullptr);
    CDC image;
    image.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(1600, 1000, 1, 32, nullptr);
    CBitmap* previous = image.SelectObject(&bitmap);
    image.FillSolidRect(0, 0, 1600, 1000, RGB(192, 192, 192));
    for (auto _ : state)
    {
        for (int i = 0; i < kFaces; ++i)
            objects[i]->Draw(&image, &origins[i], nullptr, 1.0f);
    }
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"); folder && *folder)
    {
        static const char* const names[] = {"faces-set-value.png", "faces-step-button.png",
                                            "faces-page-switch.png"};
        SaveDCToPng(image, SystemPath(std::string(folder) + "/" + names[kind]));
    }
    image.SelectObject(previous);
}

void SetValueFaces(benchmark::State& state)
{
    MeasureFaces(state, 0);
}
BENCHMARK(SetValueFaces)->Unit(benchmark::kMillisecond);

void StepButtonFaces(benchmark::State& state)
{
    MeasureFaces(state, 1);
}
BENCHMARK(StepButtonFaces)->Unit(benchmark::kMillisecond);

void PageSwitchFaces(benchmark::State& state)
{
    MeasureFaces(state, 2);
}
BENCHMARK(PageSwitchFaces)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The off-screen platform warns at every mouse capture that it cannot grab the mouse (a
    // display's platform can): the warning's output is no part of the press.
    ::setenv("QT_LOGGING_RULES", "default.warning=false", 0);
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        FillSharedCacheKeys();
        return true;
    };
    program.end = [] { DestroySharedObjects(); };
    return RunBenchProgram(argc, argv, program);
}
