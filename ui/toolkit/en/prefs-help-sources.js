// Preferences, help and sources texts beyond the base dictionary.
export const EN_PREFS_HELP_SOURCES = [
  ["(cloud)", "(cloud)"],
  ["service de nouveautés indisponible dans la version locale", "product news are not available in the local version"],
  ["déco auto : 3 min", "auto sign-out: 3 min"],
  ["déco auto : 10 min", "auto sign-out: 10 min"],
  ["déco auto désactivée", "auto sign-out off"],
  ["Rechercher…", "Search…"],
  ["Wikipédia FR · résultats dans le panneau", "French Wikipedia · results in the panel"],
  ["recherche…", "searching…"],
  ["Aucun résultat.", "No results."],
  ["Pas d'accès réseau (Wikipédia nécessite une connexion).", "No network access (Wikipedia needs a connection)."],
  ["(pas d'extrait)", "(no extract)"],
  ["(extrait indisponible)", "(extract unavailable)"],
  ["↗ ouvrir", "↗ open"],
];
