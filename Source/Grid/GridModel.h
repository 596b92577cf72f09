#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class BankLoads;
class EditHistory;
class InstrumentBank;

// What the grid works on, and nothing more of the plug-in: the bank it shows and edits, the
// history its actions are steps of, the loads its menu and file buttons run, the play position
// the audio thread publishes, and the folders its file dialogs remember. The owner keeps all
// of them, so that they outlive the window.
struct GridModel
{
    InstrumentBank& bank;
    EditHistory& history;
    BankLoads& loads;
    const std::atomic<int>& playStep;             // the playing sample's step, -1 while none sounds
    std::array<juce::File, 3>& fileDialogFolders; // samples, ornaments, banks
};
