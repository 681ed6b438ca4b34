// Placeholder cartouche deletion.
export function deleteCard() {}
