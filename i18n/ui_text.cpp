/*
 * Holds the program's interface texts for four languages as a table of rows, each binding one
 * std::string member of UiText to its four translations. A compile-time check ties the rows to the
 * OBRINEX_UI_TEXTS member list. uiTextFor builds every language's UiText once, converted to
 * Windows-1252, and hands out references to it; fillIn puts values into a text's %1, %2
 * placeholders; uiTextByName finds a text by its member's name.
 */
#include "i18n/ui_text.h"

#include "text/cp1252.h"

#include <array>
#include <cstddef>

namespace obrinex {

namespace {

// One table row: which UiText member it fills and what it is filled with.
struct UiTextRow {
    // A pointer to a data member, applied to a UiText object with .* in buildTexts.
    std::string UiText::*member;
    // Indexed by Language: German, English, Czech, French.
    std::array<std::string_view, 4> texts;
};

// UTF-8 here for readability; converted to Windows-1252 once, on first use.
constexpr std::array kRows = std::to_array<UiTextRow>({
    {&UiText::BackText, {"zurück", "back", "zpet", "Précédent"}},
    {&UiText::NextText, {"weiter", "next", "dále", "Suivant"}},
    {&UiText::ExitText, {"Ende", "exit", "konec", "Annuler"}},
    {&UiText::FolderMissingText,
     {"Der angegebene Ordner existiert nicht! Soll er erstellt werden?",
      "This directory does not exist! Do you wish to create?", "Udaný adresár neexistuje! Udelat?",
      "Ce répertoire n´existe pas ! Voulez-vous le creer ?"}},
    {&UiText::ColourChoiceText,
     {"Es stehen verschiedene Farben zur Auswahl:", "There are a few colors you can choose:",
      "Vyberte prosím barvu auta:", "Vous pouvez choisir entre différentes couleurs :"}},
    {&UiText::BrowseText, {"durchsuchen", "browse", "vyhledat", "Parcourir..."}},
    {&UiText::ExitQuestionText,
     {"Die Installation wurde noch nicht durchgeführt! Möchten Sie trotzdem beenden?",
      "The installation is incomplete! Do you wish to close this application?",
      "Instalace jeste nebyla provedená! Chcete presto zakoncit?",
      "L´installation n´est pas terminée. Voulez-vous vraiment fermer cette application ?"}},
    {&UiText::FinishText, {"Fertigstellen", "finish", "dokoncit", "Terminer"}},
    {&UiText::IntroText1,
     {"Dieses Installationsprogramm wird nun folgendes Auto", "This setup will install the following car",
      "Tento program ted nainstaluje tento model", "Le programme va installer cette voiture"}},
    {&UiText::IntroText2,
     {"auf Ihrer Festplatte installieren:", "on your hard disk:", "na vas harddisk:",
      "sur votre disque dur :"}},
    {&UiText::ModdedByText, {"gemoddet von:", "modded by:", "autor modelu:", "Crée par :"}},
    {&UiText::ConvertedByText,
     {"konvertiert von:", "converted by:", "autor 4ds modifikace:", "Converti par:"}},
    {&UiText::EmailText, {"E-Mail:", "E-Mail:", "e-mail:", "E-Mail :"}},
    {&UiText::GameFolderText,
     {"Bitte geben Sie den Pfad des Zarvo-Installations-Verzeichnisses an:",
      "Please tell the program the path of your Zarvo-directory:", "Prosím udejte cestu adresáre Zarve:",
      "Entrez le chemin de votre répertoire Zarvo :"}},
    {&UiText::BackslashHintText,
     {"(Pfad bitte mit einem Backslash abschließen!)", "(End the path with a backslash!)",
      "(cestu prosím s backslashem \"\\\" zakoncit!)", "(Mettez un backslash à la fin du chemin)"}},
    {&UiText::ReplaceCarText,
     {"Bitte wählen Sie das zu ersetzende Auto:", "Choose the car you want to replace:",
      "Prosím vyberte auto k nahrazení:", "Choisissez la voiture que vous voulez remplacer :"}},
    {&UiText::BackupQuestionText,
     {"Möchten Sie ein Backup erstellen?", "Create Backup?", "Chcete udelat backup?",
      "Creer une sauvegarde ?"}},
    {&UiText::ChooseText, {"Auswahl", "Choose", "výber", "Choisissez dans la liste"}},
    {&UiText::YesText, {"ja", "yes", "ano", "Oui"}},
    {&UiText::NoText, {"nein", "no", "ne", "Non"}},
    {&UiText::IncompleteText,
     {"Es sind noch nicht alle Informationen vollständig!", "Some information are missing!",
      "Jeste nejsou vsechny informace doplnené!", "Il manque certaines informations !"}},
    {&UiText::DoneText1,
     {"Die Installation wurde erfolgreich durchgeführt.", "Setup has successfully finished.",
      "Instalace byla uspesne provedená.", "L´installation est terminée."}},
    {&UiText::DoneText2,
     {"Sie können das neue Fahrzeug nun verwenden.", "Now you can use the new car.",
      "Nyní muzete pouzivat to nové vozidlo.", "Vous pouvez utiliser cette nouvelle voiture."}},
    {&UiText::CreditText,
     {"Dieses Programm ist in Zusammenarbeit mit pelvan entstanden.",
      "Note: \"pelvan\" helped me with the develpment of this program.",
      "Tento program byl vytvoren v spolupráci s Pelvanem.",
      "Note: \"pelvan\" m´a aidé à developper ce programme."}},
    {&UiText::SetupIniErrorText,
     {"Die Datei setup.ini konnte nicht initialisiert werden!", "The file setup.ini could not be opened.",
      "Soubor setup.ini nemohl být initializován!", "Le fichier setup.ini ne peut pas être ouvert."}},
    {&UiText::SoundsQuestionText,
     {"Es stehen Sounds zur Verfügung. Möchten Sie diese einbinden?",
      "This package contains sound-files. Do you wish to integrate them?",
      "Zvukove soubory jsou k dispozici. Chcete je nainstalovat?",
      "Cette archive contient des fichiers sons. Voulez-vous les intégrer ?"}},
    {&UiText::VehiclesBinQuestionText,
     {"Möchten Sie die enthaltene vehicles.bin einbinden?",
      "There is a new vehicles.bin. Do you want to integrate this file?", "Chcete instalovat vehicles.bin?",
      "C´est un nouveau fichier vehicle.bin. Voulez-vous intégrer ce fichier ?"}},
    {&UiText::IntegrateSoundsText,
     {"Sounds einbinden", "integrate sounds", "Nainstalovat zvukove soubory", "Intégrer les sons"}},
    {&UiText::BackupSoundsText,
     {"vorhandene Sounds sichern", "backup real sounds", "zajistit originalni zvuky.",
      "Sauvegarder les sons originaux"}},
    {&UiText::IntegrateVehiclesBinText,
     {"vehicles.bin einbinden", "integrate new vehicles.bin", "instalovat vehicles.bin",
      "Intégrer le nouveau vehicles.bin"}},
    {&UiText::BackupVehiclesBinText,
     {"vorhandene vehicles.bin sichern als vehicles.bak", "save the real vehicles.bin as vehicles.bak",
      "zajistit originalni vehicles.bin jako vehicles.bak",
      "Sauvegarder l´original vehicles.bin en vehicles.bak"}},
    {&UiText::MultiSelectText,
     {"Auto ersetzen (Mehrfachauswahl möglich)", "replace car (multiple choice possible)",
      "nahradit auto (mnohonasobni vyber mozny)", "Voiture(s) remplacée(s) (choix multiple)"}},
    {&UiText::CancelBackText, {"abbrechen und zurück", "cancel and back", "zrusit a zpet", "Annuler"}},
    {&UiText::ApplyText, {"übernehmen", "apply", "prevzit", "Ok"}},
    {&UiText::AfterInstallHintText,
     {"Das Originalauto bekommen Sie später zurück: Programm erneut starten und \"Originalautos "
      "zurückholen...\" wählen.",
      "To get the stock car back later, start this program again and press \"Put stock cars back...\".",
      "Puvodní auto pozdeji vrátíte takto: spustte tento program znovu a stisknete \"Vrátit puvodní "
      "auta...\".",
      "Pour remettre plus tard la voiture d'origine, relancez ce programme et choisissez « Remettre les "
      "voitures d'origine... »."}},
    {&UiText::StockCarsButtonText,
     {"Originalautos zurückholen...", "Put stock cars back...", "Vrátit puvodní auta...",
      "Remettre les voitures d'origine..."}},
    {&UiText::StockCarsTitleText,
     {"Originalautos zurückholen", "Put stock cars back", "Vrátit puvodní auta",
      "Remettre les voitures d'origine"}},
    {&UiText::StockCarsListText,
     {"Diese Originalautos hat Obrinex ersetzt. Markieren Sie die, die Sie zurückhaben möchten:",
      "Obrinex installed over these stock cars. Mark the ones you want back:",
      "Tato puvodní auta Obrinex nahradil. Oznacte ta, která chcete vrátit:",
      "Obrinex a remplacé ces voitures d'origine. Cochez celles à remettre :"}},
    {&UiText::StockCarsNoneText,
     {"Obrinex hat in diesen Ordner kein Auto installiert.", "Obrinex has installed no car into this folder.",
      "Obrinex do tohoto adresáre nenainstaloval zádné auto.",
      "Obrinex n'a installé aucune voiture dans ce répertoire."}},
    {&UiText::StockCarColumnText, {"Originalauto", "stock car", "puvodní auto", "Voiture d'origine"}},
    {&UiText::InstalledCarColumnText, {"ersetzt durch", "replaced by", "nahrazeno", "Remplacée par"}},
    {&UiText::InstalledTimeColumnText, {"installiert am", "installed", "instalováno", "Installée le"}},
    {&UiText::FilesColumnText, {"Dateien", "files", "soubory", "Fichiers"}},
    {&UiText::FilesIntactText,
     {"alle wie von Obrinex geschrieben", "all as Obrinex wrote them", "vsechny tak, jak je Obrinex zapsal",
      "tous tels qu'Obrinex les a écrits"}},
    {&UiText::FilesChangedText,
     {"%1 seitdem geändert", "%1 changed since", "%1 od té doby zmeneno", "%1 modifié(s) depuis"}},
    {&UiText::FilesMissingText, {"%1 fehlen", "%1 missing", "%1 chybí", "%1 manquant(s)"}},
    {&UiText::PutBackMarkedText,
     {"Markierte zurückholen", "put back marked", "vrátit oznacená", "Remettre la sélection"}},
    {&UiText::PutBackAllText, {"Alle zurückholen", "put back all", "vrátit vse", "Tout remettre"}},
    {&UiText::CloseText, {"Schließen", "close", "zavrít", "Fermer"}},
    {&UiText::ChangedFilesQuestionText,
     {"Diese Dateien wurden geändert, seit Obrinex sie geschrieben hat:\r\n%1\r\nSollen sie trotzdem "
      "zurückgeholt werden? Bei \"Nein\" bleiben sie, wie sie sind, und der Rest wird zurückgeholt.",
      "These files were changed since Obrinex wrote them:\r\n%1\r\nPut them back all the same? With \"No\" "
      "they stay as they are and the rest is put back.",
      "Tyto soubory byly zmeneny od doby, kdy je Obrinex zapsal:\r\n%1\r\nMají se presto vrátit? Pri "
      "\"Ne\" zustanou, jak jsou, a zbytek se vrátí.",
      "Ces fichiers ont été modifiés depuis qu'Obrinex les a écrits :\r\n%1\r\nFaut-il quand même les "
      "remettre ? Avec « Non », ils restent tels quels et le reste est remis."}},
    {&UiText::PutBackDoneText,
     {"Zurückgeholte Dateien: %1, entfernte Dateien: %2.", "Files put back: %1, files removed: %2.",
      "Vrácené soubory: %1, odstranené soubory: %2.", "Fichiers remis : %1, fichiers supprimés : %2."}},
    {&UiText::LeftAloneText,
     {"Unverändert gelassen (%1):", "Left as they were (%1):", "Ponechány beze zmeny (%1):",
      "Laissés tels quels (%1) :"}},
    {&UiText::PutBackFailedText,
     {"Nicht zurückgeholt (%1):", "Not put back (%1):", "Nevráceno (%1):", "Non remis (%1) :"}},
    {&UiText::SharedFilesQuestionText,
     {"Diese Dateien gehören auch zu anderen installierten Autos, die damit anders aussehen oder "
      "klingen würden:\r\n%1\r\nTrotzdem installieren? Bei \"Nein\" wird nichts geschrieben.",
      "These files also belong to other installed cars, which would then look or sound different:\r\n%1\r\n"
      "Install all the same? With \"No\" nothing is written.",
      "Tyto soubory patrí také jiným nainstalovaným autum, která by pak vypadala nebo znela jinak:\r\n%1\r\n"
      "Presto instalovat? Pri \"Ne\" se nic nezapíse.",
      "Ces fichiers appartiennent aussi à d'autres voitures installées, qui auraient alors un autre "
      "aspect ou un autre son :\r\n%1\r\nInstaller quand même ? Avec « Non », rien n'est écrit."}},
    {&UiText::SharedCarText,
     {"%2 (statt %1):", "%2 (in place of %1):", "%2 (místo %1):", "%2 (à la place de %1) :"}},
    {&UiText::MoreFilesText,
     {"... und %1 weitere", "... and %1 more", "... a dalsích %1", "... et %1 de plus"}},
    {&UiText::FilesTakenText, {"%1 jetzt von %2", "%1 now %2's", "%1 nyní patrí %2", "%1 désormais à %2"}},
    {&UiText::CarBackText,
     {"%1 ist wieder das Originalauto.", "%1 is the stock car again.", "%1 je opet puvodní auto.",
      "%1 est de nouveau la voiture d'origine."}},
});

// Applied by OBRINEX_UI_TEXTS to each member name, this writes "&UiText::name,", so kMembers lists
// the members in that list's order.
#define OBRINEX_UI_TEXT_POINTER(name) &UiText::name,
// The element type is deduced from the pointers, and the trailing comma the macro leaves after the
// last one is allowed in a braced list.
constexpr std::array kMembers = {OBRINEX_UI_TEXTS(OBRINEX_UI_TEXT_POINTER)};
#undef OBRINEX_UI_TEXT_POINTER

// Every member exactly once, in the order of the member list, so no text can be left empty or set twice.
constexpr bool rowsMatchMembers() {
    // A different count means the table and the member list disagree by at least one member.
    if (kRows.size() != kMembers.size()) {
        return false;
    }
    // Comparing position by position also catches two swapped rows and a row listed twice, since
    // with equal counts the duplicate pushes some other member out of its place.
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].member != kMembers[i]) {
            return false;
        }
    }
    return true;
}
// Evaluated at compile time, so a mismatch fails the build.
static_assert(rowsMatchMembers());

// Each row writes one member, so with the check above every member of the returned UiText is set
// from the column the Language value picks.
UiText buildTexts(Language language) {
    // Default-constructed, so each string starts empty until its row fills it.
    UiText texts;
    for (const auto& row : kRows) {
        // The enum value is cast to size_t to index the four columns, so Language must keep the
        // German, English, Czech, French order the table uses.
        texts.*row.member = cp1252(row.texts[static_cast<std::size_t>(language)]);
    }
    return texts;
}

} // namespace

// Copies the text, replacing %N for N from 1 to the number of values with the Nth value:
// fillIn("%2 (in place of %1):", {"A", "B"}) gives "B (in place of A):". Only one digit is read,
// so %10 is %1 followed by 0, and a value's own %1 is never replaced because it goes straight to
// the output.
std::string fillIn(const std::string& text, std::initializer_list<std::string> values) {
    // An empty text gives an empty result, and no values leave the text unchanged.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // place is the following character less '1'; for the last character it is values.size(),
        // so nothing is read past the end. A character below '1' gives a negative difference that
        // wraps to a huge size_t, so %0 and a lone % stay as written.
        const auto place = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
        // A % whose placeholder is out of range, such as %3 with two values, is copied unchanged.
        if (text[i] == '%' && place < values.size()) {
            // The values are read by position from the initializer list, whose iterator is a
            // pointer to its elements.
            out += *(values.begin() + place);
            // Skips the digit just replaced.
            ++i;
        } else {
            out += text[i];
        }
    }
    // The length of the result is the text's length plus each inserted value's length, less two
    // for every placeholder replaced.
    return out;
}

// A function-local static, so all four languages are built together on the first call, with the
// initialization made thread-safe by the language rules, and the reference returned stays valid
// until the program ends.
const UiText& uiTextFor(Language language) {
    static const std::array<UiText, 4> all = {buildTexts(Language::German), buildTexts(Language::English),
                                              buildTexts(Language::Czech), buildTexts(Language::French)};
    // The Language value indexes the array in the order the four were built: German, English,
    // Czech, French.
    return all[static_cast<std::size_t>(language)];
}

// Compares name with each member's name as written in the member list, exactly and with case;
// returns a pointer into texts, valid as long as texts is, or nullptr for any other name.
const std::string* uiTextByName(const UiText& texts, std::string_view name) {
// #member turns the member's name into the string literal the name is compared with.
#define OBRINEX_UI_TEXT_LOOKUP(member)                                                                       \
    if (name == #member) {                                                                                   \
        return &texts.member;                                                                                \
    }
    // Expands to one such test per member, in the order of the list.
    OBRINEX_UI_TEXTS(OBRINEX_UI_TEXT_LOOKUP)
#undef OBRINEX_UI_TEXT_LOOKUP
    return nullptr;
}

} // namespace obrinex
