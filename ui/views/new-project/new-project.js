// The new-project dialog: a title and a type, chosen once.
import { PROJTYPES } from "../../model/records.js";
import { closeModal, openModal } from "../../toolkit/modal.js";

// `createProject(title, type)` answers false when the dialog must stay open.
export function mountNewProject(root, { createProject }) {
  const part = (id) => root.querySelector("#" + id);
  const create = () => {
    const title = part("npName")?.value || "";
    const type = part("npType")?.value || "libre";
    // Closed first, as the project that appears behind it is the answer.
    if (title.trim()) closeModal(root.id);
    createProject(title, type);
  };
  part("npCreate")?.addEventListener("click", create);
  part("npName")?.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    create();
  });

  function newProject() {
    part("npType").replaceChildren(
      ...Object.entries(PROJTYPES).map(([key, type]) => {
        const option = document.createElement("option");
        option.value = key;
        option.textContent = `${type.nom} — « ${type.g} »`;
        return option;
      }),
    );
    part("npName").value = "";
    openModal(root.id);
    setTimeout(() => part("npName")?.focus(), 30);
  }
  return { newProject, closeNewProj: () => closeModal(root.id) };
}
