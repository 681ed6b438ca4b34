// English for the sign shown while a file is being saved.
export const EN_SAVING = [["enregistrement du fichier…", "saving the file…"]];
