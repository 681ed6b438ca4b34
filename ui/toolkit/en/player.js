// English for the player's texts.
export const EN_PLAYER = [
  ["Précédent", "Previous"],
  ["Lecture / Pause", "Play / Pause"],
  ["Suivant", "Next"],
  ["Ajouter des fichiers", "Add files"],
  ["Aléatoire", "Shuffle"],
  ["Répéter le morceau", "Repeat track"],
  ["titres", "tracks"],
  ["Vide — glisse tes fichiers audio ici, ou clique ＋ Fichiers.", "Empty — drop your audio files here, or click ＋ Files."],
  ["＋ Fichiers", "＋ Files"],
  ["glisse tes fichiers audio ici ↑", "drop your audio files here ↑"],
  ["Visualiseur", "Visualiser"],
  ["fichiers audio uniquement", "audio files only"],
  ["ajouté", "added"],
  ["ajoutés", "added"],
];
