/*
 * Builds the wizard's main window over Form1 and fills it in three steps. The constructor binds
 * the named controls, fills the hidden language lists and the choice lists from the catalogues,
 * and wires the click and change handlers. formCreate reads the descriptor, the credit, the colour
 * variants, the game folder and the car list into the installer state and labels. formShow then
 * adds the side picture and the car variants. Navigation handlers only set activePage_, and the
 * exit buttons end the program through close.
 */
#include "app/main_window.h"

#include "app/application.h"
#include "base/errors.h"
#include "base/paths.h"
#include "catalogue/catalogue.h"
#include "package/package_report.h"

#include <cmath>
#include <optional>

namespace obrinex {

MainWindow::MainWindow(Application& app, Platform& platform)
    : app_(app), platform_(platform), form_(FormId::Form1), label6(form_.get<Label>("Label6")),
      label19(form_.get<Label>("Label19")), label21(form_.get<Label>("Label21")),
      label24(form_.get<Label>("Label24")), label33(form_.get<Label>("Label33")),
      label34(form_.get<Label>("Label34")), label35(form_.get<Label>("Label35")),
      label36(form_.get<Label>("Label36")), image2(form_.get<Image>("Image2")),
      edit1(form_.get<Edit>("Edit1")), memo1(form_.get<Memo>("Memo1")),
      comboBox1(form_.get<ComboBox>("ComboBox1")), comboBox2(form_.get<ComboBox>("ComboBox2")),
      comboBox7(form_.get<ComboBox>("ComboBox7")), listBox1(form_.get<ListBox>("ListBox1")),
      listBox2(form_.get<ListBox>("ListBox2")), fileListBox1(form_.get<ListBox>("FileListBox1")),
      fileListBox2(form_.get<ListBox>("FileListBox2")), radioButton1(form_.get<RadioButton>("RadioButton1")),
      radioButton2(form_.get<RadioButton>("RadioButton2")),
      radioButton3(form_.get<RadioButton>("RadioButton3")),
      radioButton4(form_.get<RadioButton>("RadioButton4")),
      radioButton5(form_.get<RadioButton>("RadioButton5")),
      radioButton6(form_.get<RadioButton>("RadioButton6")), button8(form_.get<Button>("Button8")),
      listView1(form_.get<ListView>("ListView1")) {
    // The lists as the window's design holds them: the catalogue in every hidden language
    // list and in the choice box, and all but its last two rows in the multiple choice list.
    const char* hiddenLists[] = {"ComboBox3", "ComboBox4", "ComboBox5", "ComboBox6"};
    // Each hidden list is picked by the language's enum value, so hiddenLists must follow the
    // order of Language's values.
    for (Language language : kLanguages) {
        auto& list = form_.get<ComboBox>(hiddenLists[static_cast<int>(language)]);
        for (const std::string& row : catalogueRows(language)) {
            list.add(row);
        }
    }
    const auto& german = catalogueRows(Language::German);
    for (std::size_t i = 0; i < german.size(); ++i) {
        comboBox1.add(german[i]);
        // The test i + 2 < size leaves out the last two rows: a 50-row catalogue puts rows 0 to 47
        // in listBox2.
        if (i + 2 < german.size()) {
            listBox2.add(german[i]);
        }
    }
    bindHandlers();
}

// Every handler is a lambda holding this and a member pointer, so the window must outlive its
// form's callbacks. Four exit buttons share the exit question, and the four language buttons share
// radioButtonClick.
void MainWindow::bindHandlers() {
    auto onClick = [this](std::string_view name, void (MainWindow::*handler)()) {
        form_.find(name)->onClick = [this, handler] { (this->*handler)(); };
    };
    auto onChange = [this](std::string_view name, void (MainWindow::*handler)()) {
        form_.find(name)->onChange = [this, handler] { (this->*handler)(); };
    };
    for (auto name : {"Button1", "Button6", "Button9", "Button19"}) {
        onClick(name, &MainWindow::button1Click);
    }
    for (auto name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton6"}) {
        onClick(name, &MainWindow::radioButtonClick);
    }
    onClick("Button2", &MainWindow::button2Click);
    onClick("Button4", &MainWindow::button4Click);
    onClick("Button5", &MainWindow::button5Click);
    onClick("Button7", &MainWindow::button7Click);
    onClick("Button8", &MainWindow::button8Click);
    onClick("Button12", &MainWindow::button12Click);
    onClick("Button15", &MainWindow::button15Click);
    onClick("Button16", &MainWindow::button16Click);
    onClick("Button17", &MainWindow::button17Click);
    onClick("Button18", &MainWindow::button18Click);
    onClick("Button20", &MainWindow::button20Click);
    onClick("Button21", &MainWindow::button21Click);
    onClick("Button22", &MainWindow::button22Click);
    onClick("BitBtn1", &MainWindow::bitBtn1Click);
    onClick("Label6", &MainWindow::label6Click);
    onClick("Label21", &MainWindow::label21Click);
    onClick("Label36", &MainWindow::label36Click);
    onChange("ComboBox1", &MainWindow::comboBox1Change);
    onChange("ComboBox7", &MainWindow::comboBox7Change);
}

void MainWindow::showPage(Page page) {
    activePage_ = page;
}

// Only the Application's end flag is set; the window object stays alive.
void MainWindow::close() {
    app_.endProgram();
}

void MainWindow::formCreate() {
    radioButton2.setChecked(true);
    radioButton1.setChecked(true);

    state_.PackageDir = folderPart(platform_.executablePath);
    const DescriptorReading descriptor =
        readDescriptor(platform_.files, state_.PackageDir, platform_.codePage);
    if (descriptor.found) {
        using Fault = DescriptorReading::Fault;
        // An unreadable descriptor stops formCreate before any list or label changes, and dispatch
        // shows the error.
        if (descriptor.fault == Fault::Unreadable) {
            throw AppError(descriptor.faultText);
        }
        const std::vector<std::string>& lines = descriptor.lines;
        listBox1.clear();
        for (const auto& line : lines) {
            listBox1.add(line);
        }
        // The line count is stored even for a refused descriptor. The install later takes maps for
        // i from 0 to SetupLineCount - 4, so 6 lines give 3 maps.
        state_.SetupLineCount = static_cast<std::int32_t>(lines.size());
        if (descriptor.fault == Fault::Refused) {
            showPage(Page::Fehler);
            throw AppError(descriptor.faultText);
        }

        // A descriptor of fewer than three lines shows the lines it has before its reading stops.
        if (!lines.empty()) {
            if (!lines[0].empty()) {
                auto fields = cutLine1(lines[0]);
                label6.setCaption(fields.carName);
                label19.setCaption(fields.authorField);
                label21.setCaption(fields.emailField);
            } else {
                label6.setCaption(std::string(kNoCarName));
            }
        }
        if (lines.size() > 1) {
            if (!lines[1].empty()) {
                state_.SourceModelPath = state_.PackageDir + "models\\" + lines[1];
            } else {
                showPage(Page::Fehler);
            }
        }
        // lines[2] below needs at least three lines, which the comment above ties to a descriptor
        // that is not Short.
        if (descriptor.fault == Fault::Short) {
            throw AppError(descriptor.faultText);
        }
        state_.SourceExtraModelPath =
            lines[2].empty() ? std::string() : state_.PackageDir + "models\\" + lines[2];
        // Line kFirstMapLine goes to MapFiles[0], the next line to MapFiles[1], and so on.
        for (std::size_t line = kFirstMapLine; line < lines.size(); ++line) {
            state_.MapFiles[line - kFirstMapLine] = lines[line];
        }
    } else {
        // Without a descriptor, the wizard goes to the error page, but the credit, colours, game
        // folder and car list below are still read.
        showPage(Page::Fehler);
    }

    // The credit is split from what the labels show, the design texts when line 1 was empty.
    if (auto credit = converterCredit(label19.caption(), label21.caption())) {
        // A converter credit shows the four extra labels and moves and shortens the memo to make
        // room for them.
        for (Label* label : {&label33, &label34, &label35, &label36}) {
            label->setVisible(true);
        }
        memo1.setTop(216);
        memo1.setHeight(81);
        label19.setCaption(credit->author);
        label35.setCaption(credit->converter);
        label21.setCaption(credit->authorEmail);
        label36.setCaption(credit->converterEmail);
    }

    const std::vector<std::string> colours = colourVariants(platform_.files, state_.PackageDir);
    for (const auto& name : colours) {
        fileListBox1.add(name);
    }
    state_.ColorVariantCount = static_cast<std::int32_t>(colours.size());
    // comboBox2 holds "Standard" at index 0 and the variants after it, so variant i is at index i
    // + 1. installChoices reads index 0 as the standard colour and any higher index as a file.
    if (state_.ColorVariantCount >= 1) {
        label24.setVisible(true);
        comboBox2.setVisible(true);
        comboBox2.add("Standard");
        for (const auto& name : colours) {
            comboBox2.add(name);
        }
        comboBox2.setItemIndex(0);
    }

    readGameFolderFromRegistry();

    // The path is built from edit1 through gameFolder(), after the registry reading. A car list
    // that does not exist is skipped here, so start-up gives no box for it.
    const std::string carListPath = gameFolder() + "carchanger\\cars\\carlist.sav";
    if (platform_.files.fileExists(carListPath)) {
        loadCarList(listView1, carListPath);
    }
}

void MainWindow::formShow() {
    const SidePicture picture = readSidePicture(platform_.files, state_.PackageDir);
    if (picture.present) {
        // A side picture with a fault raises an error before image2 or the variant lists change,
        // so comboBox7 stays hidden.
        if (!picture.faultText.empty()) {
            throw AppError(picture.faultText);
        }
        image2.setPicture(state_.PackageDir + "setup.bmp");
    }

    const std::vector<std::string> variants = carVariants(platform_.files, state_.PackageDir);
    for (const auto& name : variants) {
        fileListBox2.add(name);
    }
    if (!variants.empty()) {
        // comboBox7 lists the car's own name, marked Standard, at index 0 and each variant after
        // it; fileListBox2 keeps the plain names.
        comboBox7.add(label6.caption() + " (Standard)");
        for (const auto& name : variants) {
            comboBox7.add(name);
        }
        comboBox7.setItemIndex(0);
        comboBox7.setVisible(true);
    }
}

// Maps a column x to a grey level that falls from 255 at column 0 to 192 at column 160, with a
// step of about -0.39375. At x 40 the value is 255 - 15.75 = 239.25, and nearbyint, which rounds
// to nearest by default, gives 239.
int MainWindow::stripGrey(int x) {
    constexpr int start = 255;
    constexpr int end = 192;
    // The step is kept in single precision, which puts column 80 just below the half.
    const float step = static_cast<float>(static_cast<double>(end - start) / 160.0);
    return static_cast<int>(std::nearbyint(static_cast<double>(x) * static_cast<double>(step) + start));
}

void MainWindow::button1Click() {
    // Only a Yes to the exit question ends the program; any other answer keeps the wizard on its
    // page.
    if (platform_.boxes.show(BoxKind::Warning, "Warning", state_.uiText.ExitQuestionText) == BoxAnswer::Yes) {
        close();
    }
}

// Button12 and Button15 end the program without asking.
void MainWindow::button12Click() {
    close();
}
void MainWindow::button15Click() {
    close();
}
void MainWindow::button4Click() {
    showPage(Page::Sprache);
}
void MainWindow::button7Click() {
    showPage(Page::Einleitung);
}
void MainWindow::button17Click() {
    showPage(Page::Waehlen);
}
void MainWindow::button20Click() {
    showPage(Page::Waehlen);
}

void MainWindow::bitBtn1Click() {
    // The drop-down's car is carried over as a marked row before the list page opens. When nothing
    // is chosen (-1) or the drop-down is disabled, nothing is carried over.
    if (comboBox1.enabled() && comboBox1.itemIndex() >= 0) {
        listBox2.setMarked(comboBox1.itemIndex(), true);
    }
    showPage(Page::Mehrfachauswahl);
}

void MainWindow::button21Click() {
    // The drop-down stays usable only while no row is marked. installChoices follows the marked
    // rows whenever there are any, so a drop-down choice would then be ignored.
    comboBox1.setEnabled(listBox2.markedCount() == 0);
    showPage(Page::Waehlen);
}

void MainWindow::openMailLink(const Label& label) {
    // The shell is given "mailto:" followed by the label's caption.
    platform_.shell.open("mailto:" + label.caption());
}
void MainWindow::label21Click() {
    openMailLink(label21);
}
void MainWindow::label36Click() {
    openMailLink(label36);
}

} // namespace obrinex
