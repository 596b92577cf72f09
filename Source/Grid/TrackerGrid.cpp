#include "TrackerGrid.h"

#include "Bank/EditHistory.h"
#include "Bank/InstrumentBank.h"
#include "Documents/Clipboard.h"
#include "Import/BankLoads.h"
#include "Import/FactoryBanks.h"
#include "GridEditRules.h"
#include "GridFonts.h"
#include "GridPainter.h"
#include "LookAndFeel/TallowickLookAndFeel.h"
#include "Widgets/KeyboardFocus.h"

namespace
{
std::size_t at (int index) { return static_cast<std::size_t> (index); }

constexpr int pollPeriodMs = 33;
constexpr int maxNameLength = 16;

const char* maskCaption (int row)
{
    switch (row)
    {
        case 0:  return "tone enable";
        case 1:  return "noise enable";
        default: return "envelope enable";
    }
}

const char* operationCaption (int operation)
{
    switch (operation)
    {
        case 0:  return "volume operation";
        case 1:  return "tone operation";
        default: return "envelope operation";
    }
}
} // namespace

TrackerGrid::TrackerGrid (GridModel modelToEdit)
    : model (modelToEdit),
      seenBankChanges (modelToEdit.bank.changeCount()),
      seenRefusals (modelToEdit.loads.lastNotice().serial),
      nameEditor (juce::String(), 0),
      fileDialogs (modelToEdit.bank, modelToEdit.loads, modelToEdit.fileDialogFolders)
{
    startTimer (pollPeriodMs);
    setWantsKeyboardFocus (true);   // for the undo and redo keys

    addChildComponent (nameEditor);
    nameEditor.setMultiLine (false);
    nameEditor.setFont (gridFonts::name());
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setBorder (juce::BorderSize<int> (0));
    nameEditor.setIndents (2, 0);
    nameEditor.setInputRestrictions (maxNameLength, {});
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (TallowickLookAndFeel::fieldSurfaceColour));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    nameEditor.onReturnKey = [this] { commitNameEdit(); };
    // The loss of focus arrives as a posted message: by then a press on the other name may
    // already have committed this edit and opened the next one, which must stay open. A host
    // taking the focus from the whole window does not end the edit: the keys come back to it.
    nameEditor.onFocusLost = [this] {
        if (! nameEditor.hasKeyboardFocus (false) && keyboardFocus::movedToAnotherComponent())
            commitNameEdit();
    };
}

TrackerGrid::~TrackerGrid()
{
    // The editor may lose the focus while it is torn down; nothing must be stored then.
    nameEditor.onReturnKey = nullptr;
    nameEditor.onFocusLost = nullptr;

    // A pending loop pair becomes its own step rather than waiting for the next window.
    endAction();
}

GridGeometry TrackerGrid::geometry() const noexcept
{
    return { static_cast<float> (getWidth()), static_cast<float> (getHeight()) };
}

juce::Rectangle<float> TrackerGrid::getButtonArea (ToolbarControl button) const noexcept
{
    return buttonAreas[at (toolbarIndex (button))];
}

//==============================================================================
void TrackerGrid::paint (juce::Graphics& g)
{
    const GridViewState state { page, view, altHeld, confirmAction, hoveredButton,
                                pressedButton, fileButtonsShown, nameEditTarget, notice, noticeRefused };
    const auto areas = GridPainter (g, geometry(), model.bank, state, model.playStep.load()).paint();
    sampleNameArea = areas.sampleName;
    ornamentNameArea = areas.ornamentName;
    toggleArea = areas.toggle;
    buttonAreas = areas.buttons;
}

void TrackerGrid::pollChanges()
{
    // Polled rather than listened to: Alt alone sends no mouse event, the play step is
    // published by the audio thread, and a state restore may come on any thread.
    if (const auto alt = juce::ModifierKeys::currentModifiers.isAltDown(); alt != altHeld)
    {
        altHeld = alt;
        repaint();
    }

    if (const auto step = model.playStep.load(); step != lastPlayStep)
    {
        lastPlayStep = step;
        repaint();
    }

    // A state restore, a file load or a paste changed the bank.
    if (const auto changes = model.bank.changeCount(); changes != seenBankChanges)
    {
        seenBankChanges = changes;
        repaint();
    }

    // The chooser's callback may run while no window is open; the notice waits for the poll.
    const auto now = juce::Time::getMillisecondCounter();
    if (const auto refusal = model.loads.lastNotice(); refusal.serial != seenRefusals)
    {
        seenRefusals = refusal.serial;
        notice = refusal.text;
        noticeRefused = refusal.refused;
        noticeShownAt = now;
        repaint();
    }
    else if (notice.isNotEmpty() && now - noticeShownAt >= noticeMilliseconds)
    {
        notice.clear();
        repaint();
    }
}

//==============================================================================
void TrackerGrid::mouseMove (const juce::MouseEvent& event)
{
    const auto previous = hoveredButton;
    hoveredButton = ToolbarControl::none;

    if (event.position.y < GridGeometry::headerHeight)
    {
        for (const auto button : toolbarButtons)
            if (hoveredButton == ToolbarControl::none && getButtonArea (button).contains (event.position))
                hoveredButton = button;

        if (hoveredButton == ToolbarControl::none && toggleArea.contains (event.position))
            hoveredButton = ToolbarControl::toggle;
    }

    if (hoveredButton != previous)
        repaint();
}

void TrackerGrid::mouseExit (const juce::MouseEvent&)
{
    hoveredButton = ToolbarControl::none;
    repaint();
}

void TrackerGrid::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.position;

    if (notice.isNotEmpty())
    {
        notice.clear();
        repaint();
    }

    if (confirmAction != ResetQuestion::none)
    {
        overlayPress (position);
        return;
    }

    if (nameEditTarget != NameEditTarget::none)
        commitNameEdit();

    if (event.mods.isPopupMenu())
    {
        auto menu = createHistoryMenu();
        if (menuLauncher)
        {
            menuLauncher (menu);
            return;
        }

        // The window's look (its font and colours), also for the submenus.
        menu.setLookAndFeel (&getLookAndFeel());
        // At the press (the pointer's position when the menu opens may already be elsewhere).
        const auto at = event.getScreenPosition();
        auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 1, 1 });
        if (menuParent != nullptr)
            options = options.withParentComponent (menuParent.getComponent());

        menu.showMenuAsync (options, [safe = SafePointer<TrackerGrid> (this)] (int) {
            if (safe != nullptr)
                safe->takeKeysBack();
        });
        return;
    }

    const auto geo = geometry();
    if (geo.inViewStrip (position.x, position.y))
    {
        view = geo.viewAt (position.y);
        repaint();
        return;
    }

    if (position.y < GridGeometry::headerHeight)
    {
        headerPress (position);
        return;
    }

    if (view == GridView::samples)
        sampleViewPress (event);
    else
        ornamentViewPress (event);
}

void TrackerGrid::mouseDrag (const juce::MouseEvent& event)
{
    if (gesture.drag.active)
        continueValueDrag (event);
    else if (view == GridView::samples)
        paintCellAt (event);
}

void TrackerGrid::mouseUp (const juce::MouseEvent&)
{
    // The release ends the action its press began, unless a loop pair waits for its second click.
    if (gesture.loop.pending == noPair)
        endAction();

    gesture.mask.active = false;
    gesture.barStroke = false;
    gesture.drag.active = false;
    pressedButton = ToolbarControl::none;
    repaint();
}

void TrackerGrid::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto geo = geometry();
    const auto x = event.position.x;
    const auto y = event.position.y;

    // While the reset question is shown it takes every press, double-clicks included.
    if (confirmAction != ResetQuestion::none || event.mods.isPopupMenu() || ! geo.inStepArea (x))
        return;

    auto& bank = model.bank;
    if (view == GridView::ornaments)
    {
        if (const auto ornament = bank.currentOrnamentSlot(); ornament != 0 && y >= GridGeometry::headerHeight)
        {
            beginAction ("zero ornament step");
            bank.setOrnamentStep (ornament, geo.ornamentCellAt (x, y), 0);
            endAction();
            repaint();
        }
        return;
    }

    if (y >= GridGeometry::offsetRowTop && y < GridGeometry::barTop)
    {
        const auto step = page * GridGeometry::numColumns + geo.columnAt (x);
        beginAction ("zero tone offset");
        bank.setSampleStep (stepField::toneOffset, bank.currentSampleSlot(), step, 0);
        endAction();
        gesture.drag.active = false;
        repaint();
    }
}

void TrackerGrid::setPage (int p)
{
    commitNameEdit();
    page = juce::jlimit (0, GridGeometry::numPages - 1, p);
    repaint();
}

//==============================================================================
void TrackerGrid::sampleViewPress (const juce::MouseEvent& event)
{
    const auto geo = geometry();
    const auto x = event.position.x;
    const auto y = event.position.y;

    if (geo.inLeftPageZone (x, y) && page > 0)
    {
        setPage (page - 1);
        return;
    }

    if (geo.inRightPageZone (x, y) && page < GridGeometry::numPages - 1)
    {
        setPage (page + 1);
        return;
    }

    if (! geo.inStepArea (x))
        return;

    auto& bank = model.bank;
    const auto sample = bank.currentSampleSlot();
    const auto column = geo.columnAt (x);
    const auto step = page * GridGeometry::numColumns + column;

    if (event.mods.isCtrlDown() && geo.inBarsOrLoopStrip (y))
    {
        ctrlClickLoop (samplePair, sample, gesture.loop.sampleAnchor, step);
        return;
    }

    if (y >= GridGeometry::barTop)
    {
        if (geo.inMaskRows (y))
        {
            const auto row = geo.maskRowAt (y);
            if (row >= GridGeometry::numMaskRows)
                return;

            beginAction (maskCaption (row));
            gesture.mask.active = true;
            gesture.mask.wasOn = maskField (row).at (bank.tables(), at (sample), at (step)) > 0;
        }
        else
        {
            beginAction (event.mods.isAltDown() ? "noise drag" : "volume drag");
            gesture.barStroke = true;
        }

        paintCellAt (event);
        return;
    }

    if (y < GridGeometry::offsetRowTop)
    {
        const auto operation = geo.operationAt (x, column);
        const auto& field = operation == 0 ? stepField::volumeOperation
                          : operation == 1 ? stepField::toneOperation
                                           : stepField::envelopeOperation;
        const auto value = field.at (bank.tables(), at (sample), at (step)).get();
        beginAction (operationCaption (operation));
        bank.setSampleStep (field, sample, step, operation == 0 ? gridEdit::nextVolumeOperation (value)
                                                                : gridEdit::toggledOperation (value));
        repaint();
        return;
    }

    beginAction ("tone offset drag");
    startValueDrag (event, gridEdit::DragTarget::toneOffset, step, bank.tables().valData[at (sample)][at (step)]);
}

void TrackerGrid::ornamentViewPress (const juce::MouseEvent& event)
{
    const auto geo = geometry();
    auto& bank = model.bank;
    const auto ornament = bank.currentOrnamentSlot();

    if (ornament == 0 || ! geo.inStepArea (event.position.x))
        return;

    const auto cell = geo.ornamentCellAt (event.position.x, event.position.y);

    if (event.mods.isCtrlDown())
    {
        ctrlClickLoop (ornamentPair, ornament, gesture.loop.ornamentAnchor, cell);
        return;
    }

    beginAction ("ornament drag");
    startValueDrag (event, gridEdit::DragTarget::ornamentOffset, cell, bank.tables().ornData[at (ornament)][at (cell)]);
}

void TrackerGrid::ctrlClickLoop (LoopPair pair, int slot, int& anchor, int step)
{
    // Both clicks of a pair are one step; the first keeps it open. A second click whose first
    // was already recorded (another action came between) is a step of its own.
    const auto continuesPair = anchor >= 0 && gesture.loop.pending == pair && history().isOpen();

    if (! continuesPair)
        beginAction (pair == samplePair ? "sample loop" : "ornament loop");

    gesture.loop.pending = anchor < 0 ? pair : noPair;
    const auto loop = loopByCtrlClick (anchor, step);
    auto& bank = model.bank;

    if (pair == samplePair)
    {
        bank.setSampleLoopStart (slot, loop.first);
        bank.setSampleLoopEnd (slot, loop.second);
    }
    else
    {
        bank.setOrnamentLoopStart (slot, loop.first);
        bank.setOrnamentLoopEnd (slot, loop.second);
    }

    repaint();
}

std::pair<int, int> TrackerGrid::loopByCtrlClick (int& anchor, int step) noexcept
{
    if (anchor < 0)
    {
        anchor = step;
        return { step, step };
    }

    // A second click left of the first makes a one-step loop on the first.
    const auto first = std::exchange (anchor, -1);
    return { first, juce::jmax (step, first) };
}

const SampleField& TrackerGrid::maskField (int row) noexcept
{
    switch (row)
    {
        case 0:  return stepField::toneOn;
        case 1:  return stepField::noiseOn;
        default: return stepField::envelopeOn;
    }
}

void TrackerGrid::paintCellAt (const juce::MouseEvent& event)
{
    const auto geo = geometry();
    const auto x = event.position.x;
    const auto y = event.position.y;
    if (! geo.inStepArea (x))
        return;

    auto& bank = model.bank;
    const auto sample = bank.currentSampleSlot();
    const auto step = page * GridGeometry::numColumns + geo.columnAt (x);

    if (gesture.mask.active && geo.inMaskRows (y))
    {
        if (const auto row = geo.maskRowAt (y); row < GridGeometry::numMaskRows)
            bank.setSampleStep (maskField (row), sample, step, gesture.mask.wasOn ? 0 : 1);
    }
    else if (gesture.barStroke)
    {
        // The lane follows Alt on every event, so pressing Alt mid-stroke switches lanes.
        const auto level = geo.barLevelAt (y);
        if (event.mods.isAltDown())
            bank.setSampleStep (stepField::noise, sample, step, gridEdit::barValue (level, gridEdit::maxNoise));
        else
            bank.setSampleStep (stepField::volume, sample, step, gridEdit::barValue (level, gridEdit::maxVolume));
    }

    repaint();
}

void TrackerGrid::startValueDrag (const juce::MouseEvent& event, gridEdit::DragTarget target, int step, int value)
{
    gesture.drag = { true, target, step, event.y, value,
                     event.mods.isShiftDown(), event.mods.isCtrlDown(), event.mods.isAltDown() };
}

void TrackerGrid::continueValueDrag (const juce::MouseEvent& event)
{
    auto& bank = model.bank;
    auto& drag = gesture.drag;
    const auto ornamentDrag = drag.target == gridEdit::DragTarget::ornamentOffset;
    const auto step = at (bank::clampIndex (drag.step, bank::numSteps));
    const auto ornament = bank.currentOrnamentSlot();

    // Ornament 0 stands for none and is never edited, even if it became current mid-drag.
    if (ornamentDrag && ornament == 0)
        return;

    const auto sample = bank.currentSampleSlot();
    const auto& cell = ornamentDrag ? bank.tables().ornData[at (ornament)][step]
                                    : bank.tables().valData[at (sample)][step];

    const auto shift = event.mods.isShiftDown();
    const auto ctrl = event.mods.isCtrlDown();
    const auto alt = event.mods.isAltDown();

    // A modifier change rebases the drag, so the new step size continues from the value reached.
    if (shift != drag.shift || ctrl != drag.ctrl || alt != drag.alt)
    {
        drag.startValue = cell;
        drag.startY = event.y;
        drag.shift = shift;
        drag.ctrl = ctrl;
        drag.alt = alt;
    }

    const auto value = gridEdit::dragTargetValue (drag.startValue, drag.startY - event.y,
                                                  gridEdit::dragUnit (drag.target, shift, ctrl, alt),
                                                  gridEdit::dragLimit (drag.target));
    if (value == cell)
        return;

    if (ornamentDrag)
        bank.setOrnamentStep (ornament, static_cast<int> (step), value);
    else
        bank.setSampleStep (stepField::toneOffset, sample, static_cast<int> (step), value);

    repaint();
}

//==============================================================================
void TrackerGrid::overlayPress (juce::Point<float> position)
{
    const auto geo = geometry();
    const auto yes = geo.yesButton().contains (position);

    if (yes)
        runConfirmedAction();

    if (yes || geo.noButton().contains (position))
    {
        confirmAction = ResetQuestion::none;
        pressedButton = ToolbarControl::none;
    }

    repaint();
}

void TrackerGrid::runConfirmedAction()
{
    auto& bank = model.bank;
    beginAction (confirmAction == ResetQuestion::thisSample || confirmAction == ResetQuestion::thisOrnament ? "Reset" : "Reset All");

    switch (confirmAction)
    {
        case ResetQuestion::thisSample:    bank.resetSample(); break;
        case ResetQuestion::allSamples:    bank.resetAllSamples(); break;
        case ResetQuestion::thisOrnament:  bank.resetOrnament(); break;
        case ResetQuestion::allOrnaments:  bank.resetAllOrnaments(); break;
        case ResetQuestion::none:          break;
    }

    history().commit();
}

void TrackerGrid::headerPress (juce::Point<float> position)
{
    auto& bank = model.bank;

    if (sampleNameArea.contains (position))
    {
        beginNameEdit (NameEditTarget::sample, sampleNameArea, bank.sampleNames()[at (bank.currentSampleSlot())]);
        return;
    }

    if (ornamentNameArea.contains (position))
    {
        if (const auto ornament = bank.currentOrnamentSlot(); ornament != 0)
            beginNameEdit (NameEditTarget::ornament, ornamentNameArea, bank.ornamentNames()[at (ornament)]);
        return;
    }

    if (toggleArea.contains (position))
    {
        fileButtonsShown = ! fileButtonsShown;
        pressedButton = ToolbarControl::toggle;
        repaint();
        return;
    }

    for (const auto button : toolbarButtons)
    {
        if (getButtonArea (button).contains (position))
        {
            pressedButton = button;
            runToolbarButton (button);
            break;
        }
    }

    repaint();
}

void TrackerGrid::runToolbarButton (ToolbarControl button)
{
    const bool samples = view == GridView::samples;

    if (! fileButtonsShown)
    {
        switch (button)
        {
            case ToolbarControl::copyOrSave:
                samples ? clipboard::copySample (model.bank) : clipboard::copyOrnament (model.bank);
                break;
            case ToolbarControl::pasteOrLoad:
                beginAction ("Paste");
                samples ? clipboard::pasteSample (model.bank) : clipboard::pasteOrnament (model.bank);
                history().commit();
                break;
            case ToolbarControl::resetOrSaveAll:
                confirmAction = samples ? ResetQuestion::thisSample : ResetQuestion::thisOrnament;
                break;
            case ToolbarControl::resetAllOrLoadAll:
                confirmAction = samples ? ResetQuestion::allSamples : ResetQuestion::allOrnaments;
                break;
            case ToolbarControl::none:
            case ToolbarControl::toggle:
                break;
        }
        return;
    }

    auto& files = fileDialogs;
    switch (button)
    {
        case ToolbarControl::copyOrSave:        samples ? files.saveSampleFile() : files.saveOrnamentFile(); break;
        case ToolbarControl::pasteOrLoad:       samples ? files.loadSampleFile() : files.loadOrnamentFile(); break;
        case ToolbarControl::resetOrSaveAll:    files.saveAllFile(); break;
        case ToolbarControl::resetAllOrLoadAll: files.loadAllFile(); break;
        case ToolbarControl::none:
        case ToolbarControl::toggle:            break;
    }
}

//==============================================================================
void TrackerGrid::beginNameEdit (NameEditTarget target, juce::Rectangle<float> area, const juce::String& name)
{
    nameEditTarget = target;
    nameEditor.setBounds (area.toNearestInt());
    nameEditor.setText (name, true);
    nameEditor.setVisible (true);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void TrackerGrid::commitNameEdit()
{
    auto& bank = model.bank;

    if (nameEditTarget != NameEditTarget::none)
        beginAction (nameEditTarget == NameEditTarget::sample ? "sample name" : "ornament name");

    if (nameEditTarget == NameEditTarget::sample)
        bank.setSampleName (bank.currentSampleSlot(), nameEditor.getText());
    else if (nameEditTarget == NameEditTarget::ornament)
    {
        // The slot is read at commit time; ornament 0 stands for none and keeps its name.
        if (const auto ornament = bank.currentOrnamentSlot(); ornament != 0)
            bank.setOrnamentName (ornament, nameEditor.getText());
    }

    if (nameEditTarget != NameEditTarget::none)
        endAction();

    nameEditTarget = NameEditTarget::none;
    nameEditor.setVisible (false);
    repaint();
}

//==============================================================================
void TrackerGrid::beginAction (const juce::String& caption)
{
    // A loop pair still waiting for its second click is a step of its own, told like any other.
    if (gesture.loop.pending != noPair)
        endAction();

    gesture.loop.pending = noPair;
    history().begin (caption);
}

void TrackerGrid::endAction()
{
    // Cell edits, loops and names are not bulk changes of the bank, so nothing below told the
    // host: the step that the history records does, once, so that the host saves the project.
    if (history().commit())
        model.bank.markTrackerDataChanged();
}

void TrackerGrid::endGestures() noexcept
{
    gesture = {};
}

void TrackerGrid::focusGained (FocusChangeType)
{
    // The window regained the focus, or a click landed while the host held it (the framework
    // records no focus then): an open name edit is where the keys must go.
    if (nameEditTarget != NameEditTarget::none && nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

void TrackerGrid::takeKeysBack()
{
    // Closed inside the window (an item, Escape, a click elsewhere in it), the window still has
    // the window system's focus and the grid takes the keys again. Closed because the musician
    // went to the host (a click in its window, its window activated), the host has the focus
    // and keeps it: taking the framework's focus would ask the window system for it too, and
    // the host's next key, a Ctrl+S, would come here and be lost. When the window gets the
    // focus back, the framework gives it to the grid, which had it last.
    auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;

    grabKeyboardFocus();
}

void TrackerGrid::undo()
{
    // A drag that went on after the undo would edit a bank the history no longer follows.
    endGestures();
    history().undo();
    repaint();
}

void TrackerGrid::redo()
{
    endGestures();
    history().redo();
    repaint();
}

bool TrackerGrid::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

    if (key == juce::KeyPress ('z', ctrl, 0))
    {
        undo();
        return true;
    }

    if (key == juce::KeyPress ('z', ctrlShift, 0) || key == juce::KeyPress ('y', ctrl, 0))
    {
        redo();
        return true;
    }

    return false;
}

juce::PopupMenu TrackerGrid::createHistoryMenu()
{
    // The menu shows what is recorded: a pending loop pair becomes a step of its own.
    if (gesture.loop.pending != noPair)
    {
        gesture.loop.pending = noPair;
        endAction();
    }

    const auto& steps = history();
    juce::PopupMenu menu;
    menu.addItem (("Undo " + steps.undoCaption()).trimEnd(), steps.canUndo(), false,
                  [safe = SafePointer<TrackerGrid> (this)] { if (safe != nullptr) safe->undo(); });
    menu.addItem (("Redo " + steps.redoCaption()).trimEnd(), steps.canRedo(), false,
                  [safe = SafePointer<TrackerGrid> (this)] { if (safe != nullptr) safe->redo(); });
    menu.addSeparator();
    menu.addSubMenu ("Factory banks", createFactoryMenu());
    return menu;
}

juce::PopupMenu TrackerGrid::createFactoryMenu()
{
    // Per bank: the whole bank, or one of its samples into the current sample slot, or one of
    // its ornaments into the current ornament slot (none while "no ornament" is current).
    const auto& bank = model.bank;
    const auto sampleSlot = bank.currentSampleSlot();
    const auto ornamentSlot = bank.currentOrnamentSlot();
    const auto load = [safe = SafePointer<TrackerGrid> (this)] (std::function<void (BankLoads&)> loader) {
        return [safe, loader] {
            if (safe != nullptr)
                safe->loadFromFactory (loader);
        };
    };

    juce::PopupMenu banks;
    for (const auto& name : factoryBanks::names())
    {
        juce::PopupMenu samples, ornaments;
        const auto sampleNames = factoryBanks::sampleNames (name);
        const auto ornamentNames = factoryBanks::ornamentNames (name);

        for (int i = 0; i < sampleNames.size(); ++i)
            samples.addItem (numberedEntry (i + 1, sampleNames[i]),
                             load ([name, i] (BankLoads& loads) { loads.loadFactorySample (name, i); }));

        for (int i = 0; i < ornamentNames.size(); ++i)
            ornaments.addItem (numberedEntry (i + 1, ornamentNames[i]), ornamentSlot != 0, false,
                               load ([name, i] (BankLoads& loads) { loads.loadFactoryOrnament (name, i + 1); }));

        juce::PopupMenu one;
        one.addItem ("Load the whole bank", load ([name] (BankLoads& loads) { loads.loadFactoryBank (name); }));
        one.addSubMenu ("Sample into slot " + juce::String (sampleSlot + 1), samples);
        one.addSubMenu ("Ornament into slot " + juce::String (ornamentSlot), ornaments, ornamentSlot != 0);
        banks.addSubMenu (name, one);
    }

    return banks;
}

juce::String TrackerGrid::numberedEntry (int number, const juce::String& name)
{
    // Right-aligned to two digits: a figure space stands in for the missing tens digit.
    const juce::String figureSpace (juce::CharPointer_UTF8 ("\xe2\x80\x87"));
    return (number < 10 ? figureSpace : juce::String()) + juce::String (number) + "  " + name;
}

void TrackerGrid::loadFromFactory (const std::function<void (BankLoads&)>& loader)
{
    // A loop pair still waiting for its second click is a step of its own, told like any other.
    if (gesture.loop.pending != noPair)
    {
        gesture.loop.pending = noPair;
        endAction();
    }

    loader (model.loads);
    repaint();
}
