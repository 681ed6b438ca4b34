// The workspace state in memory. The workspace replaces `beats` wholesale on
// every load; other parts change records inside it and then call save().
export const ws = {
  PROJ_LIST: [], // project index entries, in selector order
  PROJ_FILE: null, // file name of the current project
  beats: [], // the current project's cartouches, in timeline and book order
  sel: null, // position of the selected cartouche in beats
  CUR_TYPE: "libre",
  projDirty: false,
  indexDirty: false,
  histCard: null, // the cartouche whose version history is open, or null
};
