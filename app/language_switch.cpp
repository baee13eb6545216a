// The language switch and the readme display of the main window.
#include "app/application.h"
#include "app/main_window.h"
#include "catalogue/catalogue.h"
#include "package/package_report.h"

namespace obrinex {

// Applies the language of whichever language button is checked. The state takes that language's
// name and texts, and the first rowCount rows of the drop-down and of the multiple choice list
// take its catalogue rows. Then every caption is set from the texts in state_.
void MainWindow::radioButtonClick() {
    const std::pair<RadioButton*, Language> options[] = {{&radioButton1, Language::German},
                                                         {&radioButton2, Language::English},
                                                         {&radioButton3, Language::Czech},
                                                         {&radioButton6, Language::French}};
    // The row count comes from the German list for every language.
    const int rowCount = form_.get<ComboBox>("ComboBox3").count();
    // When none of the four buttons is checked, the language stays as it was and the captions
    // below are set again from the current texts.
    for (const auto& [button, language] : options) {
        if (!button->checked()) {
            continue;
        }
        state_.LanguageName = std::string(languageKey(language));
        state_.uiText = uiTextFor(language);
        const auto& rows = catalogueRows(language);
        for (int i = 0; i < rowCount; ++i) {
            // rows is indexed up to rowCount - 1, so each language's catalogue needs at least as
            // many rows as the German list in ComboBox3.
            comboBox1.replace(i, rows[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < rowCount; ++i) {
            listBox2.replace(i, rows[static_cast<std::size_t>(i)]);
        }
    }

    const UiText& t = state_.uiText;
    auto caption = [this](std::string_view name, const std::string& text) {
        form_.find(name)->setCaption(text);
    };
    // Each group below gives one caption to the buttons that have the same role on different
    // pages.
    for (auto name : {"Button3", "Button4", "Button7", "Button10", "Button13", "Button17"}) {
        caption(name, t.BackText);
    }
    for (auto name : {"Button2", "Button5"}) {
        caption(name, t.NextText);
    }
    for (auto name : {"Button1", "Button6", "Button9", "Button12", "Button15", "Button19"}) {
        caption(name, t.ExitText);
    }
    for (auto name : {"Button8", "Button11", "Button14", "Button18"}) {
        caption(name, t.FinishText);
    }
    caption("Button16", t.BrowseText);
    caption("Label4", t.IntroText1);
    caption("Label5", t.IntroText2);
    caption("Label18", t.ModdedByText);
    caption("Label33", t.ConvertedByText);
    caption("Label20", t.EmailText);
    caption("Label34", t.EmailText);
    caption("Label9", t.GameFolderText);
    caption("Label17", t.BackslashHintText);
    caption("Label10", t.ReplaceCarText);
    caption("Label11", t.BackupQuestionText);
    caption("RadioButton4", t.YesText);
    caption("RadioButton5", t.NoText);
    caption("Label24", t.ColourChoiceText);
    caption("Label13", t.DoneText1);
    caption("Label14", t.DoneText2);
    caption("Label7", t.CreditText);
    caption("Label16", t.SetupIniErrorText);
    caption("Label27", t.SoundsQuestionText);
    caption("Label28", t.VehiclesBinQuestionText);
    caption("CheckBox1", t.IntegrateSoundsText);
    caption("CheckBox2", t.BackupSoundsText);
    caption("CheckBox3", t.IntegrateVehiclesBinText);
    caption("CheckBox4", t.BackupVehiclesBinText);
    caption("Label32", t.MultiSelectText);
    caption("Button20", t.CancelBackText);
    caption("Button21", t.ApplyText);
    caption("Button22", t.StockCarsButtonText);
    caption("Label37", t.AfterInstallHintText);
    // Only the stock cars dialog takes the new texts here, and only once it exists.
    app_.applyDialogTexts();
    caption("Label29", "");
    caption("Label30", "");
    // Set after the rows were replaced, so the edit part ends showing the prompt.
    comboBox1.setText(t.ChooseText);
}

// Shows the introduction page and fills memo1 with the readme of the current language, or German
// when none was chosen yet. When no readme lines come back, the page still changes but the memo
// keeps its content and visibility.
void MainWindow::button2Click() {
    showPage(Page::Einleitung);
    auto lines =
        readmeLines(platform_.files, state_.PackageDir,
                    state_.LanguageName.empty() ? "deutsch" : state_.LanguageName, platform_.codePage);
    if (!lines) {
        return;
    }
    memo1.setVisible(true);
    memo1.clear();
    // The German default is stored in the state only after a readme was actually read.
    if (state_.LanguageName.empty()) {
        state_.LanguageName = "deutsch";
    }
    for (const std::string& line : *lines) {
        memo1.add(line);
    }
    if (!memo1.lines().empty()) {
        memo1.setLine(0, memo1.lines().front());
    }
    // The memo always opens scrolled to its first line, even when the readme is shown again.
    memo1.setTopLine(0);
}

} // namespace obrinex
