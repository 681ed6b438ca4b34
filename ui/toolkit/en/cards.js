// English for what the project's card store says: versions still on the
// disk, a conversion's snapshot.
export const EN_CARDS = [
  ["avant la conversion de l'atelier", "before the workspace was converted"],
  ["⚠ versions illisibles pour l'instant : réessaie dans un instant", "⚠ versions cannot be read right now: try again in a moment"],
];
