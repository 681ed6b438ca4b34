// The author's preferences kept in the workspace: pen name, news
// subscription, automatic sign-out delay.
import * as kv from "../platform/kv.js";
import { KEY } from "../platform/keys.js";

export const IDLE_CHOICES = [180000, 600000, 0];

export const penName = () => kv.getItem(KEY.penName) ?? "";

// Stored as typed, spaces included; a refused write is not reported.
export function setPenName(text) {
  kv.setItem(KEY.penName, String(text)).catch(() => {});
}

export const newsSubscribed = () => kv.getItem(KEY.news) === "1";

// Absent or unreadable counts as 0 ("Jamais").
export function idleDelay() {
  const ms = Number(kv.getItem(KEY.idleDelay));
  return IDLE_CHOICES.includes(ms) ? ms : 0;
}

export function setIdleDelay(ms) {
  kv.setItem(KEY.idleDelay, String(ms));
}
