import assert from "node:assert/strict";
import { test } from "node:test";
import { emit, on, takeListenerFaults } from "../../ui/platform/hub.js";

test("a listener that throws is logged with the event's name, kept for the test driver, and the others still hear", () => {
  const heard = [];
  const logged = [];
  const error = console.error;
  console.error = (...args) => logged.push(args.map(String).join(" "));
  const offs = [
    on("hub-test", () => heard.push("first")),
    on("hub-test", () => {
      throw new TypeError("view broken");
    }),
    on("hub-test", () => heard.push("third")),
  ];
  try {
    takeListenerFaults();
    emit("hub-test");
  } finally {
    console.error = error;
    offs.forEach((off) => off());
  }
  assert.deepEqual(heard, ["first", "third"]);
  assert.ok(logged.some((line) => line.includes("hub-test") && line.includes("view broken")), logged.join("\n"));
  const faults = takeListenerFaults();
  assert.equal(faults.length, 1);
  assert.equal(faults[0].event, "hub-test");
  assert.match(faults[0].message, /view broken/);
  assert.deepEqual(takeListenerFaults(), [], "taken once");
});
