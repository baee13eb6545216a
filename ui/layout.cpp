/*
 * Holds the fixed layout tables of the program's four windows and the lookups into them. Each
 * window is a constexpr array of ControlSpec rows, one per control. A row gives the control's
 * name, model kind, window, wizard page, starting bounds, font, caption, visible, enabled and
 * checked state, option group and style. kForms holds one row per window. The control models keep
 * pointers to these rows, which stay valid because namespace-scope arrays live for the whole run.
 * Captions are written here in UTF-8 and become Windows-1252 when a control is built, so every
 * control caption may use only letters that code page has.
 */
#include "ui/layout.h"

#include <array>

namespace obrinex {

namespace {

// Turns a Page into the plain int that the page column holds. It is constexpr so that the tables
// below can still be built at compile time.
constexpr int P(Page page) {
    return static_cast<int>(page);
}

// Short names for the page values used in the page column; Mehrfach stands for
// Page::Mehrfachauswahl. Rows with kNoPage belong to no page: the main window's side picture, its
// hidden work lists, and every control of the three dialogs, since only the main window has pages.
constexpr auto Sprache = P(Page::Sprache);
constexpr auto Einleitung = P(Page::Einleitung);
constexpr auto Waehlen = P(Page::Waehlen);
constexpr auto Mehrfach = P(Page::Mehrfachauswahl);
constexpr auto Advanced = P(Page::Advanced);
constexpr auto Fertig = P(Page::Fertig);
constexpr auto Fehler = P(Page::Fehler);
constexpr auto Autoliste = P(Page::Autoliste);

using K = ControlKind;
// Short names for the window ids used in the form column. Each table uses only its own window's
// id.
constexpr auto F1 = FormId::Form1;
constexpr auto F2 = FormId::Form2;
constexpr auto F3 = FormId::Form3;
constexpr auto F4 = FormId::Form4;

// Labels size themselves to their caption; the width here is the design width.
constexpr int kLabelHeight = 13;
// On the pages that use these constants, a top of 312 plus a height of 25 puts the lower edge of
// the buttons at 337.
constexpr int kButtonTop = 312;
// Back, next and exit sit at 8, 128 and 248, each 89 wide, which leaves the same 31-pixel gap
// twice: 8 + 89 = 97 and 128 - 97 = 31, then 128 + 89 = 217 and 248 - 217 = 31. Each page repeats
// the three buttons as controls with names of their own. The multi-select page instead places two
// 121-wide buttons by hand at the same top, and the car list page has none. In the table below,
// ComboBox7 takes exactly Image1's bounds and starts hidden. Memo1 covers the area of Label33 to
// Label36, and all five start hidden.
constexpr int kBackLeft = 8, kNextLeft = 128, kExitLeft = 248, kButtonWidth = 89, kButtonHeight = 25;

// clang-format off
constexpr std::array kMainWindow = {
    // name           kind            form page        left  top  width height font         caption                                  visible enabled checked group style
    ControlSpec{"Image2",         K::Image,       F1, kNoPage,     0,   0, 164, 314, kDefaultFont, ""},

    ControlSpec{"Label1",         K::Label,       F1, Sprache,     8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label2",         K::Label,       F1, Sprache,     8,  64, 111, kLabelHeight, kDefaultFont, "Choose your language:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"RadioButton1",   K::RadioButton, F1, Sprache,     8,  88, 113,  20, kDefaultFont, "deutsch",  true, true, true,  1},
    ControlSpec{"RadioButton2",   K::RadioButton, F1, Sprache,     8, 112, 113,  17, kDefaultFont, "english",  true, true, false, 1},
    ControlSpec{"RadioButton3",   K::RadioButton, F1, Sprache,     8, 136, 113,  17, kDefaultFont, "cesky",    true, true, false, 1},
    ControlSpec{"RadioButton6",   K::RadioButton, F1, Sprache,     8, 160, 121,  17, kDefaultFont, "français", true, true, false, 1},
    ControlSpec{"Button3",        K::Button,      F1, Sprache,     kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück", true, false},
    ControlSpec{"Button2",        K::Button,      F1, Sprache,     kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "weiter"},
    ControlSpec{"Button1",        K::Button,      F1, Sprache,     kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"Label3",         K::Label,       F1, Einleitung,  8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label4",         K::Label,       F1, Einleitung,  8,  64, 268, kLabelHeight, kDefaultFont, "Dieses Installationsprogramm wird nun folgendes Auto", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label5",         K::Label,       F1, Einleitung,  8,  80, 167, kLabelHeight, kDefaultFont, "auf Ihrer Festplatte installieren:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Image1",         K::Image,       F1, Einleitung,  8, 104, 329,  25, kDefaultFont, ""},
    ControlSpec{"Label6",         K::Label,       F1, Einleitung,  8, 112,  65, kLabelHeight, kBoldFont, "[Autoname]", true, true, false, 0, StyleAutoSize},
    ControlSpec{"ComboBox7",      K::ComboBox,    F1, Einleitung,  8, 104, 329,  21, kDefaultFont, "", false},
    ControlSpec{"Label18",        K::Label,       F1, Einleitung,  8, 136,  71, kLabelHeight, kDefaultFont, "gemoddet von:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label20",        K::Label,       F1, Einleitung,  8, 152,  35, kLabelHeight, kDefaultFont, "E-Mail:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label19",        K::Label,       F1, Einleitung,112, 136,  37, kLabelHeight, kDefaultFont, "[Name]", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label21",        K::Label,       F1, Einleitung,112, 152,  45, kLabelHeight, kLinkFont, "[E-Mail]", true, true, false, 0, StyleAutoSize | StyleHandCursor},
    ControlSpec{"Label33",        K::Label,       F1, Einleitung,  8, 176,  82, kLabelHeight, kDefaultFont, "konvertiert von:", false, true, false, 0, StyleAutoSize},
    ControlSpec{"Label34",        K::Label,       F1, Einleitung,  8, 192,  35, kLabelHeight, kDefaultFont, "E-Mail:", false, true, false, 0, StyleAutoSize},
    ControlSpec{"Label35",        K::Label,       F1, Einleitung,112, 176,  37, kLabelHeight, kDefaultFont, "[Name]", false, true, false, 0, StyleAutoSize},
    ControlSpec{"Label36",        K::Label,       F1, Einleitung,112, 192,  45, kLabelHeight, kLinkFont, "[E-Mail]", false, true, false, 0, StyleAutoSize | StyleHandCursor},
    ControlSpec{"Memo1",          K::Memo,        F1, Einleitung,  8, 184, 341, 113, kDefaultFont, "", false, true, false, 0, StyleReadOnly | StyleVScroll},
    ControlSpec{"Button4",        K::Button,      F1, Einleitung,  kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück"},
    ControlSpec{"Button5",        K::Button,      F1, Einleitung,  kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "weiter"},
    ControlSpec{"Button6",        K::Button,      F1, Einleitung,  kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"Label8",         K::Label,       F1, Waehlen,     8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label9",         K::Label,       F1, Waehlen,     8,  64, 326, kLabelHeight, kDefaultFont, "Bitte geben Sie den Pfad des Zarvo-Installations-Verzeichnisses an:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label17",        K::Label,       F1, Waehlen,     8,  80, 221, kLabelHeight, kDefaultFont, "(Pfad bitte mit einem Backslash abschließen!)", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Edit1",          K::Edit,        F1, Waehlen,     8,  96, 249,  21, kDefaultFont, "C:\\Program Files\\Zarvo\\"},
    ControlSpec{"Button16",       K::Button,      F1, Waehlen,   264,  96,  65,  21, kDefaultFont, "durchsuchen"},
    ControlSpec{"Label10",        K::Label,       F1, Waehlen,     8, 136, 199, kLabelHeight, kDefaultFont, "Bitte wählen Sie das zu ersetzende Auto:", true, true, false, 0, StyleAutoSize},
    ControlSpec{"ComboBox1",      K::ComboBox,    F1, Waehlen,     8, 152, 289,  21, kDefaultFont, "Auswahl", true, true, false, 0, StyleNone, 20},
    ControlSpec{"BitBtn1",        K::BitBtn,      F1, Waehlen,   304, 152,  25,  21, kDefaultFont, "", true, true, false, 0, StyleArrowGlyph},
    ControlSpec{"Label11",        K::Label,       F1, Waehlen,     8, 192, 169, kLabelHeight, kDefaultFont, "Möchten Sie ein Backup erstellen?", true, true, false, 0, StyleAutoSize},
    ControlSpec{"RadioButton4",   K::RadioButton, F1, Waehlen,     8, 208,  41,  17, kDefaultFont, "ja",   true, false, false, 2},
    ControlSpec{"RadioButton5",   K::RadioButton, F1, Waehlen,    56, 208,  89,  17, kDefaultFont, "nein", true, false, true,  2},
    ControlSpec{"Label24",        K::Label,       F1, Waehlen,     8, 240, 214, kLabelHeight, kDefaultFont, "Es stehen verschiedene Farben zur Auswahl:", false, true, false, 0, StyleAutoSize},
    ControlSpec{"ComboBox2",      K::ComboBox,    F1, Waehlen,     8, 256, 321,  21, kDefaultFont, "Standard", false},
    ControlSpec{"Button22",       K::Button,      F1, Waehlen,     8, 283, 209,  23, kDefaultFont, "Originalautos zurückholen..."},
    ControlSpec{"Button7",        K::Button,      F1, Waehlen,     kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück"},
    ControlSpec{"Button8",        K::Button,      F1, Waehlen,     kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Fertigstellen"},
    ControlSpec{"Button9",        K::Button,      F1, Waehlen,     kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"Label31",        K::Label,       F1, Mehrfach,    8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label32",        K::Label,       F1, Mehrfach,    8,  64, 201, kLabelHeight, kDefaultFont, "Auto ersetzen (Mehrfachauswahl möglich)", true, true, false, 0, StyleAutoSize},
    ControlSpec{"ListBox2",       K::ListBox,     F1, Mehrfach,    8,  88, 257, 209, kDefaultFont, "", true, true, false, 0, StyleMultiSelect},
    ControlSpec{"Button20",       K::Button,      F1, Mehrfach,    8, 312, 121,  25, kDefaultFont, "abbrechen und zurück"},
    ControlSpec{"Button21",       K::Button,      F1, Mehrfach,  144, 312, 121,  25, kDefaultFont, "übernehmen"},

    ControlSpec{"Label26",        K::Label,       F1, Advanced,    8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label27",        K::Label,       F1, Advanced,    8,  64, 307, kLabelHeight, kDefaultFont, "Es stehen Sounds zur Verfügung. Möchten Sie diese einbinden?", true, false, false, 0, StyleAutoSize},
    ControlSpec{"CheckBox1",      K::CheckBox,    F1, Advanced,    8,  88, 329,  17, kDefaultFont, "Sounds einbinden", true, false},
    ControlSpec{"CheckBox2",      K::CheckBox,    F1, Advanced,    8, 112, 329,  17, kDefaultFont, "vorhandene Sounds sichern", true, false},
    ControlSpec{"Label29",        K::Label,       F1, Advanced,   24, 128,   0, kLabelHeight, kDefaultFont, "", true, false, false, 0, StyleAutoSize},
    ControlSpec{"Label28",        K::Label,       F1, Advanced,    8, 176, 256, kLabelHeight, kDefaultFont, "Möchten Sie die enthaltene vehicles.bin einbinden?", true, false, false, 0, StyleAutoSize},
    ControlSpec{"CheckBox3",      K::CheckBox,    F1, Advanced,    8, 200, 329,  17, kDefaultFont, "vehicles.bin einbinden", true, false},
    ControlSpec{"CheckBox4",      K::CheckBox,    F1, Advanced,    8, 224, 329,  17, kDefaultFont, "vorhandene vehicles.bin sichern als vehicles.bak", true, false},
    ControlSpec{"Label30",        K::Label,       F1, Advanced,   24, 240,   0, kLabelHeight, kDefaultFont, "", true, false, false, 0, StyleAutoSize},
    ControlSpec{"Button17",       K::Button,      F1, Advanced,    kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück"},
    ControlSpec{"Button18",       K::Button,      F1, Advanced,    kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Fertigstellen"},
    ControlSpec{"Button19",       K::Button,      F1, Advanced,    kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"Label12",        K::Label,       F1, Fertig,      8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label13",        K::Label,       F1, Fertig,      8,  64, 243, kLabelHeight, kDefaultFont, "Die Installation wurde erfolgreich durchgeführt.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label14",        K::Label,       F1, Fertig,      8,  80, 221, kLabelHeight, kDefaultFont, "Sie können das neue Fahrzeug nun verwenden.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label37",        K::Label,       F1, Fertig,      8, 104, 300, kLabelHeight, kDefaultFont, "Das Originalauto bekommen Sie später zurück: Programm erneut starten und \"Originalautos zurückholen...\" wählen.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label7",         K::Label,       F1, Fertig,      8, 160, 300, kLabelHeight, kDefaultFont, "Dieses Programm ist in Zusammenarbeit mit pelvan entstanden.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Button10",       K::Button,      F1, Fertig,      kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück", true, false},
    ControlSpec{"Button11",       K::Button,      F1, Fertig,      kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Fertigstellen", true, false},
    ControlSpec{"Button12",       K::Button,      F1, Fertig,      kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"Label15",        K::Label,       F1, Fehler,      8,  16, 189,  24, kTitleFont,   "Obrinex"},
    ControlSpec{"Label16",        K::Label,       F1, Fehler,      8,  64, 270, kLabelHeight, kDefaultFont, "Die Datei setup.ini konnte nicht initialisiert werden!", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label22",        K::Label,       F1, Fehler,      8,  80, 189, kLabelHeight, kDefaultFont, "The file setup.ini could not be opend.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label23",        K::Label,       F1, Fehler,      8,  96, 206, kLabelHeight, kDefaultFont, "Soubor setup.ini nemohl být initializován!", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Label25",        K::Label,       F1, Fehler,      8, 112, 182, kLabelHeight, kDefaultFont, "Le dossier setup.ini a fait un faute!", true, true, false, 0, StyleAutoSize},
    ControlSpec{"Button13",       K::Button,      F1, Fehler,      kBackLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "zurück", true, false},
    ControlSpec{"Button14",       K::Button,      F1, Fehler,      kNextLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Fertigstellen", true, false},
    ControlSpec{"Button15",       K::Button,      F1, Fehler,      kExitLeft, kButtonTop, kButtonWidth, kButtonHeight, kDefaultFont, "Ende"},

    ControlSpec{"ListView1",      K::ListView,    F1, Autoliste,   8,   8, 329, 177, kDefaultFont, "", true, true, false, 0, StyleReportView},
    ControlSpec{"ListBox3",       K::ListBox,     F1, Autoliste,   8, 192,  81, 97, kDefaultFont, "", false},
    ControlSpec{"ListBox11",      K::ListBox,     F1, Autoliste,  96, 192,  81, 97, kDefaultFont, "", false},
    ControlSpec{"ListBox13",      K::ListBox,     F1, Autoliste, 184, 192,  81, 97, kDefaultFont, "", false},
    ControlSpec{"ListBox14",      K::ListBox,     F1, Autoliste, 272, 192,  65, 97, kDefaultFont, "", false},

    // Work lists below the client area, never visible.
    ControlSpec{"ListBox1",       K::ListBox,     F1, kNoPage,     0, 360, 121,  97, kDefaultFont, "", false},
    ControlSpec{"FileListBox1",   K::ListBox,     F1, kNoPage,   128, 360, 121,  97, kDefaultFont, "", false},
    ControlSpec{"FileListBox2",   K::ListBox,     F1, kNoPage,   256, 360, 121,  97, kDefaultFont, "", false},
    ControlSpec{"ComboBox3",      K::ComboBox,    F1, kNoPage,     0, 464, 121,  21, kDefaultFont, "de",  false},
    ControlSpec{"ComboBox4",      K::ComboBox,    F1, kNoPage,   128, 464, 121,  21, kDefaultFont, "en",  false},
    ControlSpec{"ComboBox5",      K::ComboBox,    F1, kNoPage,   256, 464, 121,  21, kDefaultFont, "cz",  false},
    ControlSpec{"ComboBox6",      K::ComboBox,    F1, kNoPage,   384, 464, 121,  21, kDefaultFont, "frz", false},
};

// The folder browser: a path field, the folder list and the drive selector stacked in one column
// 217 wide, with the OK button centred under them. The path field starts disabled and shows a
// drive root with its trailing backslash, the form DirectoryListBox uses for a root.
constexpr std::array kFolderBrowser = {
    ControlSpec{"Edit1",             K::Edit,             F2, kNoPage,  0,   0, 217,  21, kDefaultFont, "C:\\", true, false},
    ControlSpec{"DirectoryListBox1", K::DirectoryListBox, F2, kNoPage,  0,  24, 217, 185, kDefaultFont, ""},
    ControlSpec{"DriveComboBox1",    K::DriveComboBox,    F2, kNoPage,  0, 208, 217,  19, kDefaultFont, ""},
    ControlSpec{"Button1",           K::Button,           F2, kNoPage, 80, 232,  64,  25, kDefaultFont, "OK"},
};

// The variant dialog: a prompt, a drop-down whose edit text starts as Standard, and an OK button.
constexpr std::array kVariantDialog = {
    ControlSpec{"Label1",    K::Label,    F3, kNoPage,  0,  8,  73, kLabelHeight, kDefaultFont, "Choose the car", true, true, false, 0, StyleAutoSize},
    ControlSpec{"ComboBox1", K::ComboBox, F3, kNoPage,  0, 24, 193,  21, kDefaultFont, "Standard"},
    ControlSpec{"Button1",   K::Button,   F3, kNoPage, 64, 48,  65,  25, kDefaultFont, "OK"},
};

// The stock cars dialog: the rows the game folder's ledger holds, to put back.
constexpr std::array kStockCarsDialog = {
    ControlSpec{"Label1",    K::Label,    F4, kNoPage,   8,   8, 400, kLabelHeight, kDefaultFont, "Obrinex hat in diesen Ordner kein Auto installiert.", true, true, false, 0, StyleAutoSize},
    ControlSpec{"ListView1", K::ListView, F4, kNoPage,   8,  28, 584, 233, kDefaultFont, "", true, true, false, 0, StyleReportView | StyleMultiSelect},
    ControlSpec{"Button1",   K::Button,   F4, kNoPage,   8, 269, 161,  25, kDefaultFont, "Markierte zurückholen", true, false, false, 0, StyleDefault},
    ControlSpec{"Button2",   K::Button,   F4, kNoPage, 176, 269, 121,  25, kDefaultFont, "Alle zurückholen", true, false},
    ControlSpec{"Button3",   K::Button,   F4, kNoPage, 503, 269,  89,  25, kDefaultFont, "Schließen"},
};

// One row per window. formSpec uses the window id's value as the index into this array, so the
// rows must stay in the order of FormId's values, listed here from Form1 to Form4. Each row
// repeats its id as its first field, so a test can compare the two.
constexpr std::array kForms = {
    FormSpec{FormId::Form1, "Form1", "Obrinex v1.3a by Kemlo", 275, 185, 514, 340, 164, 0},
    FormSpec{FormId::Form2, "Form2", "Search Folder",          400, 132, 218, 258,   0, 0},
    FormSpec{FormId::Form3, "Form3", "Choose Car",             393, 162, 195,  77,   0, 0},
    FormSpec{FormId::Form4, "Form4", "Originalautos zurückholen", 232, 210, 600, 302, 0, 0},
};
// clang-format on

constexpr std::array<std::string_view, kPageCount> kPageCaptions = {
    "Sprache", "Einleitung", "Waehlen", "Mehrfachauswahl", "Advanced", "Fertig", "Fehler", "Autoliste"};

} // namespace

// Indexes kPageCaptions by the page's value with no check, so the captions must follow the order
// of Page's values and the page's value must be below kPageCount. The table lists eight captions,
// one per page constant above.
std::string_view pageCaption(Page page) {
    return kPageCaptions[static_cast<std::size_t>(page)];
}

// Same indexing rule as pageCaption: the id's value must be a valid position in kForms, so it must
// be one of the four enumerators.
const FormSpec& formSpec(FormId id) {
    return kForms[static_cast<std::size_t>(id)];
}

// Maps each window to its table. The span views a static array, so it stays valid for the whole
// run and callers may keep pointers to its rows.
std::span<const ControlSpec> formLayout(FormId id) {
    switch (id) {
    case FormId::Form1:
        return kMainWindow;
    case FormId::Form2:
        return kFolderBrowser;
    case FormId::Form3:
        return kVariantDialog;
    case FormId::Form4:
        return kStockCarsDialog;
    }
    // Reached only for a value outside FormId's four enumerators, such as one cast from an int;
    // such a value gets an empty span with no rows.
    return {};
}

} // namespace obrinex
