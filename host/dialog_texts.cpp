/*
 * Builds the wording of the host's dialogs as plain strings, with no toolkit call and no state
 * kept between calls. A language tag is first reduced to one of two languages, and the button,
 * closing and rescue texts branch on that value. The closing text is shaped by the list of unsaved
 * projects, the rescue report by what was saved and what failed.
 */
#include "dialog_texts.h"

namespace tessaryn::host {

UiLanguage languageFromTag(std::string_view tag) {
  // "en-GB" and "EN_us" count as English, while "eng" fails the third-character test and falls to
  // French. The size test comes first, so an empty or one-letter tag is never indexed past its
  // end.
  const bool english = tag.size() >= 2 && (tag[0] == 'e' || tag[0] == 'E') && (tag[1] == 'n' || tag[1] == 'N') &&
                       (tag.size() == 2 || tag[2] == '-' || tag[2] == '_');
  return english ? UiLanguage::English : UiLanguage::French;
}

ButtonLabels buttonLabels(UiLanguage language) {
  if (language == UiLanguage::English) return {"OK", "Cancel"};
  return {"OK", "Annuler"};
}

std::string workspaceBusyMessage(const std::filesystem::path& folder, std::optional<long> holder) {
  // Without a holder the whole parenthesis is dropped; with 4321 it reads " (processus 4321)".
  std::string who = holder ? " (processus " + std::to_string(*holder) + ")" : "";
  return "Cet atelier est déjà ouvert dans un autre Tessaryn" + who +
         ".\n\nDeux fenêtres sur le même atelier écraseraient le travail l'une de l'autre : "
         "celle-ci ne s'ouvre pas et rien n'a été modifié. Reviens à la fenêtre déjà ouverte, "
         "ou ferme-la avant de relancer Tessaryn.\n\nAtelier : " +
         folder.string();
}

UnsavedCloseTexts unsavedCloseTexts(UiLanguage language, const std::vector<std::string>& projects) {
  const bool en = language == UiLanguage::English;
  std::string message = en ? "Some changes could not be saved.\n" : "Des changements n'ont pas pu être enregistrés.\n";
  message += en ? "The workshop's database refused them (full disk or database locked). If the window closes now, "
                  "they are lost."
                : "La base de l'atelier les a refusés (disque plein ou base verrouillée). Si la fenêtre se ferme "
                  "maintenant, ils seront perdus.";
  if (projects.empty()) {
    message += en ? "\n\nThey are notes or the list of projects." : "\n\nCe sont des notes ou la liste des projets.";
  } else {
    const bool several = projects.size() > 1;
    if (en)
      message += several ? "\n\nUnsaved projects: " : "\n\nUnsaved project: ";
    else
      message += several ? "\n\nProjets non enregistrés : " : "\n\nProjet non enregistré : ";
    // Two projects A and B give “A”, “B” in English and « A », « B » in French. The std::string in
    // the middle is needed: it turns the sum into concatenation, since two bare literals cannot be
    // added.
    for (size_t i = 0; i < projects.size(); ++i)
      message += (i ? ", " : "") + std::string(en ? "“" : "« ") + projects[i] + (en ? "”" : " »");
    message += en ? ".\nThey can be saved as .json files in your downloads folder; import them later to get them back."
                  : ".\nIls peuvent être sauvés en fichiers .json dans tes téléchargements ; importe-les plus tard "
                    "pour les retrouver.";
  }
  // The labels follow the field order save, discard, stay. They are literals, so the pointers
  // outlive the returned struct.
  if (en) return {message, "Save as .json and close", "Close without saving", "Cancel"};
  return {message, "Sauver en .json et fermer", "Fermer sans sauver", "Annuler"};
}

std::string rescueReport(UiLanguage language, const std::vector<std::string>& saved,
                         const std::vector<std::string>& failures) {
  const bool en = language == UiLanguage::English;
  std::string out;
  if (!saved.empty()) {
    out += en ? "Saved in your downloads folder:" : "Enregistré dans tes téléchargements :";
    for (const auto& name : saved) out += "\n• " + name;
  }
  if (!failures.empty()) {
    // The blank line separates two blocks, so it is added only when the saved list came first.
    if (!out.empty()) out += "\n\n";
    out += en ? "Could not be saved:" : "N'a pas pu être enregistré :";
    for (const auto& reason : failures) out += "\n• " + reason;
  }
  if (out.empty()) out = en ? "No project was waiting to be saved." : "Aucun projet n'attendait d'être enregistré.";
  return out;
}

}  // namespace tessaryn::host
