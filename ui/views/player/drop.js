// The whole tools panel takes dropped audio files, whatever its tab. A drag
// that carries files is accepted and outlined; any other drag is left alone.
const carriesFiles = (e) => Array.from(e.dataTransfer?.types || []).includes("Files");

export function acceptFileDrops(panel, onFiles) {
  const mark = (on) => panel.classList.toggle("wa-dragover", on);

  const over = (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
    mark(true);
  };
  panel.addEventListener("dragenter", over);
  panel.addEventListener("dragover", over);

  panel.addEventListener("dragleave", (e) => {
    // Moving between the panel's own parts is not leaving it.
    if (e.relatedTarget instanceof Node && panel.contains(e.relatedTarget)) return;
    const box = panel.getBoundingClientRect();
    const inside =
      e.relatedTarget === null &&
      (e.clientX || e.clientY) &&
      e.clientX > box.left &&
      e.clientX < box.right &&
      e.clientY > box.top &&
      e.clientY < box.bottom;
    if (!inside) mark(false);
  });

  panel.addEventListener("drop", (e) => {
    mark(false);
    if (!carriesFiles(e)) return;
    e.preventDefault();
    onFiles(Array.from(e.dataTransfer.files || []));
  });

  // A drag given up elsewhere (Escape, a drop outside) leaves no outline behind.
  for (const name of ["dragend", "drop"]) document.addEventListener(name, () => mark(false));
}
