// Placeholder project commands.
export function newProject() {}
export function renameProject() {}
export function deleteProject() {}
