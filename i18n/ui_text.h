// The language-dependent interface texts and their values in the four languages.
// Data only: writing them into the captions is the language switch of the main window.
#pragma once

#include "i18n/language.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace obrinex {

// Every text, in the order of the text table; X(name) once per text.
#define OBRINEX_UI_TEXTS(X)                                                                                  \
    X(BackText)                                                                                              \
    X(NextText)                                                                                              \
    X(ExitText)                                                                                              \
    X(FolderMissingText)                                                                                     \
    X(ColourChoiceText)                                                                                      \
    X(BrowseText)                                                                                            \
    X(ExitQuestionText)                                                                                      \
    X(FinishText)                                                                                            \
    X(IntroText1)                                                                                            \
    X(IntroText2)                                                                                            \
    X(ModdedByText)                                                                                          \
    X(ConvertedByText)                                                                                       \
    X(EmailText)                                                                                             \
    X(GameFolderText)                                                                                        \
    X(BackslashHintText)                                                                                     \
    X(ReplaceCarText)                                                                                        \
    X(BackupQuestionText)                                                                                    \
    X(ChooseText)                                                                                            \
    X(YesText)                                                                                               \
    X(NoText)                                                                                                \
    X(IncompleteText)                                                                                        \
    X(DoneText1)                                                                                             \
    X(DoneText2)                                                                                             \
    X(CreditText)                                                                                            \
    X(SetupIniErrorText)                                                                                     \
    X(SoundsQuestionText)                                                                                    \
    X(VehiclesBinQuestionText)                                                                               \
    X(IntegrateSoundsText)                                                                                   \
    X(BackupSoundsText)                                                                                      \
    X(IntegrateVehiclesBinText)                                                                              \
    X(BackupVehiclesBinText)                                                                                 \
    X(MultiSelectText)                                                                                       \
    X(CancelBackText)                                                                                        \
    X(ApplyText)                                                                                             \
    X(AfterInstallHintText)                                                                                  \
    X(StockCarsButtonText)                                                                                   \
    X(StockCarsTitleText)                                                                                    \
    X(StockCarsListText)                                                                                     \
    X(StockCarsNoneText)                                                                                     \
    X(StockCarColumnText)                                                                                    \
    X(InstalledCarColumnText)                                                                                \
    X(InstalledTimeColumnText)                                                                               \
    X(FilesColumnText)                                                                                       \
    X(FilesIntactText)                                                                                       \
    X(FilesChangedText)                                                                                      \
    X(FilesMissingText)                                                                                      \
    X(PutBackMarkedText)                                                                                     \
    X(PutBackAllText)                                                                                        \
    X(CloseText)                                                                                             \
    X(ChangedFilesQuestionText)                                                                              \
    X(PutBackDoneText)                                                                                       \
    X(LeftAloneText)                                                                                         \
    X(PutBackFailedText)                                                                                     \
    X(SharedFilesQuestionText)                                                                               \
    X(SharedCarText)                                                                                         \
    X(MoreFilesText)                                                                                         \
    X(FilesTakenText)                                                                                        \
    X(CarBackText)

// The current language's texts, Windows-1252 bytes. Empty until the first language switch.
struct UiText {
// Each name in the list becomes one std::string member of that name, so a member starts out as an
// empty string until something assigns it; adding a text therefore means adding one X(name) line
// to the list and nothing here.
#define OBRINEX_UI_TEXT_MEMBER(name) std::string name;
    // Expands the list, so the members are declared in list order. Reordering the list changes
    // that order, and any positional or aggregate initializer of UiText would then fill the wrong
    // members; insert new names where the text table expects them.
    OBRINEX_UI_TEXTS(OBRINEX_UI_TEXT_MEMBER)
#undef OBRINEX_UI_TEXT_MEMBER
};

// All texts of one language, converted once to Windows-1252.
const UiText& uiTextFor(Language language);

// The text named `name` (as "NextText"), matched exactly; nullptr for an unknown name.
const std::string* uiTextByName(const UiText& texts, std::string_view name);

// A text with its places "%1" ... "%9" filled with `values` in order; a place without a value
// stays as it is.
std::string fillIn(const std::string& text, std::initializer_list<std::string> values);

} // namespace obrinex
