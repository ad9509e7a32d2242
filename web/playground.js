// The playground: the plug-in's byte functions (zed.js, built from the same sources as the DLL)
// on the user's bytes, the bytes drawn unit by unit, and detection told in words.
"use strict";

// The eleven functions in the order the plug-in registers them; the number is what zed_call
// takes. Arguments follow Value in declaration order.
const FUNCTIONS = [
  { name: "Zed_CRConvert", decl: "Zed_CRConvert(Value as String, After As Integer) as String",
    args: [{ name: "After", type: "int", value: 1, choices: [[0, "0 CR"], [1, "1 CR LF"], [2, "2 LF"]] }] },
  { name: "Zed_AsciiToKanji", decl: "Zed_AsciiToKanji(Value as String) as String", args: [], target: "shift_jis" },
  { name: "Zed_KanjiToAscii", decl: "Zed_KanjiToAscii(Value as String) as String", args: [], target: "shift_jis" },
  { name: "Zed_KanaToKanji", decl: "Zed_KanaToKanji(Value as String) as String", args: [], target: "shift_jis" },
  { name: "Zed_KCCheckEx", integer: true,
    decl: "Zed_KCCheckEx(Value as String, HkanaSJIS as Boolean, HkanaEUC as Boolean, priorityEUC as Boolean ) as Integer",
    args: [{ name: "HkanaSJIS", type: "bool", value: 0 }, { name: "HkanaEUC", type: "bool", value: 1 },
           { name: "priorityEUC", type: "bool", value: 1 }] },
  { name: "Zed_KCCheck", integer: true, decl: "Zed_KCCheck(Value as String) as Integer", args: [] },
  { name: "Zed_KCConvert", decl: "Zed_KCConvert(Value as String, Before as Integer, After as Integer) as String",
    args: [{ name: "Before", type: "int", value: -1,
             choices: [[-1, "-1 detect"], [0, "0 Shift_JIS"], [1, "1 JIS"], [2, "2 EUC-JP"], [-2, "-2 detect, HkanaSJIS"],
                       [-6, "-6 detect, HkanaSJIS HkanaEUC"], [-8, "-8 detect, priorityEUC"], [-14, "-14 detect, all three"]] },
           { name: "After", type: "int", value: 0, choices: [[0, "0 Shift_JIS"], [1, "1 JIS"], [2, "2 EUC-JP"]] }] },
  { name: "Zed_BASE64Encode", decl: "Zed_BASE64Encode(Value as String) as String", args: [], target: "utf-8" },
  { name: "Zed_BASE64Decode", decl: "Zed_BASE64Decode(Value as String) as String", args: [] },
  { name: "Zed_URLEncode", decl: "Zed_URLEncode(Value as String) as String", args: [], target: "utf-8" },
  { name: "Zed_URLDecode", decl: "Zed_URLDecode(Value as String) as String", args: [] },
];
const FUNCTION_INDEX = new Map(FUNCTIONS.map((f, i) => [f.name.toLowerCase(), i]));
const ENCODING_NAMES = { "-1": "undecided", 0: "Shift_JIS", 1: "JIS", 2: "EUC-JP" };
const DECODER_OF = { 0: "shift_jis", 1: "iso-2022-jp", 2: "euc-jp" };
const OPTION_SETS = [];
for (let s = 0; s < 2; ++s) for (let e = 0; e < 2; ++e) for (let p = 0; p < 2; ++p) OPTION_SETS.push([s, e, p]);

// ---------------------------------------------------------------------------------------------
// The module

let zed = null;

// Puts `bytes` into the module's input buffer.
function setInput(bytes) {
  const at = zed._zed_input(bytes.length);
  if (at === 0) throw new Error("no memory for " + bytes.length + " bytes");
  zed.HEAPU8.set(bytes, at);
}

// Runs the function numbered `index` on the input already set; an Integer or a copy of the bytes.
function callSet(index, args) {
  const a = args[0] | 0, b = args[1] | 0, c = args[2] | 0;
  const r = zed._zed_call(index, a, b, c);
  if (FUNCTIONS[index].integer) return { integer: r };
  const at = zed._zed_result();
  return { bytes: zed.HEAPU8.slice(at, at + zed._zed_result_size()) };
}

function call(name, args, bytes) {
  const index = typeof name === "number" ? name : FUNCTION_INDEX.get(name.toLowerCase());
  if (index === undefined) throw new Error("no function " + name);
  setInput(bytes);
  return callSet(index, args);
}

// Detection's scan under one option set: the explanation's words and one step per byte.
function explain(bytes, s, e, p) {
  setInput(bytes);
  const at = zed._zed_explain(s, e, p) >> 2;
  const w = zed.HEAP32.subarray(at, at + 8);
  const steps = zed.HEAPU8.slice(zed._zed_steps(), zed._zed_steps() + bytes.length);
  return { answer: w[0], function: w[1], decidedAt: w[2] >>> 0, decidedSize: w[3] >>> 0, ambiguous: w[4] >>> 0,
           firstAmbiguous: w[5] >>> 0, ss2Pairs: w[6] >>> 0, neither: w[7] >>> 0, steps };
}

// ---------------------------------------------------------------------------------------------
// Byte classes, as the readers step through each encoding

const isSjisLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
const isSjisTrail = (b) => (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc);
const isKana = (b) => b >= 0xa1 && b <= 0xdf;
const isEucLead = (b) => b >= 0xa1 && b <= 0xf4;
const isEucTrail = (b) => b >= 0xa1 && b <= 0xfe;
const hex2 = (b) => b.toString(16).toUpperCase().padStart(2, "0");
const hexOf = (bytes) => Array.from(bytes, hex2).join(" ");

const UNIT_CLASSES = [
  ["ascii", "ASCII"], ["sjis", "Shift_JIS pair"], ["euc", "EUC-JP pair"], ["jis", "JIS pair"],
  ["ss", "SS2/SS3 unit"], ["kana", "half-width katakana"], ["shift", "shift sequence"],
  ["cut", "cut short by the end"], ["other", "other byte"],
];

// The shift that begins at i in JIS text, as the JIS reader takes it: [length, mode] or null.
function jisShift(bytes, i) {
  const b = bytes[i], n = bytes.length - i;
  if (b === 0x0e) return [1, "hkana"];
  if (b === 0x0f) return [1, "ascii"];
  if (b !== 0x1b || n < 3) return null;
  const s = bytes[i + 1], t = bytes[i + 2];
  if (s === 0x28 && (t === 0x42 || t === 0x4a)) return [3, "ascii"];
  if (s === 0x28 && t === 0x49) return [3, "hkana"];
  if (s === 0x24 && (t === 0x42 || t === 0x40)) return [3, "x0208"];
  if (s === 0x24 && t === 0x29 && n >= 4 && bytes[i + 3] === 0x44) return [4, "x0212"];
  return null;
}

// An ESC near the end that begins a shift the text is too short to hold.
function isCutShift(bytes, i) {
  const rest = Array.from(bytes.subarray(i));
  const shifts = [[0x1b, 0x28, 0x42], [0x1b, 0x28, 0x4a], [0x1b, 0x28, 0x49], [0x1b, 0x24, 0x42], [0x1b, 0x24, 0x40],
                  [0x1b, 0x24, 0x29, 0x44]];
  return shifts.some((s) => rest.length < s.length && rest.every((b, k) => b === s[k]));
}

// The units of `bytes` read in encoding `code` (0, 1, 2): {start, size, cls, note}.
function unitsOf(bytes, code) {
  const units = [];
  const n = bytes.length;
  let mode = "ascii";
  for (let i = 0; i < n;) {
    const b = bytes[i];
    let size = 1, cls = "other", note = "";
    if (code === 0) {
      if (isSjisLead(b)) {
        if (i + 1 < n) { size = 2; cls = "sjis"; } else { cls = "cut"; note = "a lead byte with no byte after it"; }
      } else if (isKana(b)) cls = "kana";
      else if (b < 0x80) cls = "ascii";
    } else if (code === 2) {
      if (isEucLead(b)) {
        if (i + 1 < n) { size = 2; cls = "euc"; } else { cls = "cut"; note = "a lead byte with no byte after it"; }
      } else if (b === 0x8e) {
        if (i + 1 < n) { size = 2; cls = "ss"; note = "SS2: a half-width katakana"; } else { cls = "cut"; note = "SS2 with no byte after it"; }
      } else if (b === 0x8f) {
        if (i + 2 < n) { size = 3; cls = "ss"; note = "SS3: a JIS X 0212 character"; } else { cls = "cut"; note = "SS3 short of its two bytes"; }
      } else if (b < 0x80) cls = "ascii";
    } else {
      const shift = jisShift(bytes, i);
      if (shift) {
        size = shift[0]; cls = "shift"; mode = shift[1]; note = "shift to " + mode.toUpperCase();
      } else if (b === 0x1b && isCutShift(bytes, i)) {
        cls = "cut"; note = "a shift cut short: read as data";
      } else if (mode === "x0208" || mode === "x0212") {
        if (i + 1 < n) { size = 2; cls = "jis"; note = mode === "x0212" ? "JIS X 0212" : "JIS X 0208"; }
        else { cls = "cut"; note = "the first byte of a pair, with no second"; }
      } else if (mode === "hkana") cls = "kana";
      else cls = b < 0x80 ? "ascii" : "other";
    }
    units.push({ start: i, size, cls, note });
    i += size;
  }
  return units;
}

// What a unit shows as a character: the browser's decoder on the unit alone (JIS pairs with
// their shift around them).
const decoders = {};
function decoder(label) {
  if (!decoders[label]) decoders[label] = new TextDecoder(label, { fatal: false });
  return decoders[label];
}
function unitText(bytes, u, code) {
  const part = bytes.subarray(u.start, u.start + u.size);
  if (u.cls === "shift" || u.cls === "cut") return "";
  if (u.cls === "ascii") {
    const b = part[0];
    if (b === 0x0a) return "LF";
    if (b === 0x0d) return "CR";
    if (b === 0x09) return "TAB";
    if (b === 0x20) return "SP";
    return b < 0x20 || b === 0x7f ? "·" : String.fromCharCode(b);
  }
  if (code === 1) {
    if (u.cls === "kana") return decoder("shift_jis").decode(Uint8Array.of(part[0] | 0x80));
    if (u.cls === "jis" && u.note === "JIS X 0208") {
      return decoder("iso-2022-jp").decode(Uint8Array.of(0x1b, 0x24, 0x42, part[0], part[1], 0x1b, 0x28, 0x42));
    }
    return "";
  }
  const t = decoder(code === 0 ? "shift_jis" : "euc-jp").decode(part);
  return t.includes("\ufffd") ? "" : t;
}

// Draws `bytes` into `view` unit by unit; returns the byte elements by position.
const SHOWN_AT_MOST = 6000;
function drawBytes(view, bytes, code, changed) {
  view.textContent = "";
  const cells = [];
  const frag = document.createDocumentFragment();
  const classNames = Object.fromEntries(UNIT_CLASSES);
  for (const u of unitsOf(bytes, code)) {
    if (u.start >= SHOWN_AT_MOST) {
      const more = document.createElement("span");
      more.className = "note";
      more.textContent = `… ${bytes.length - u.start} more bytes not drawn`;
      frag.appendChild(more);
      break;
    }
    const el = document.createElement("span");
    el.className = "unit u-" + u.cls;
    el.title = `byte ${u.start}${u.size > 1 ? "-" + (u.start + u.size - 1) : ""}: ${classNames[u.cls]}${u.note ? " (" + u.note + ")" : ""}`;
    const row = document.createElement("span");
    row.className = "bytes";
    for (let k = 0; k < u.size; ++k) {
      const c = document.createElement("span");
      c.className = "b" + (changed && changed[u.start + k] ? " changed" : "");
      c.textContent = hex2(bytes[u.start + k]);
      row.appendChild(c);
      cells[u.start + k] = c;
    }
    const ch = document.createElement("span");
    ch.className = "ch";
    ch.textContent = unitText(bytes, u, code);
    el.append(row, ch);
    frag.appendChild(el);
  }
  view.appendChild(frag);
  return cells;
}

// Which output bytes are not in the input at that place: those outside a longest common
// subsequence of the two (or, for long texts, outside their common start and end).
function changedBytes(input, output) {
  const changed = new Uint8Array(output.length).fill(1);
  let start = 0;
  while (start < input.length && start < output.length && input[start] === output[start]) changed[start++] = 0;
  let ei = input.length, eo = output.length;
  while (ei > start && eo > start && input[ei - 1] === output[eo - 1]) changed[--eo] = 0, --ei;
  const n = ei - start, m = eo - start;
  if (n === 0 || m === 0 || n * m > 4e6) return changed;
  const len = new Uint16Array((n + 1) * (m + 1));
  for (let i = n - 1; i >= 0; --i) {
    for (let j = m - 1; j >= 0; --j) {
      len[i * (m + 1) + j] = input[start + i] === output[start + j] ? len[(i + 1) * (m + 1) + j + 1] + 1
        : Math.max(len[(i + 1) * (m + 1) + j], len[i * (m + 1) + j + 1]);
    }
  }
  for (let i = 0, j = 0; i < n && j < m;) {
    if (input[start + i] === output[start + j]) { changed[start + j] = 0; ++i; ++j; }
    else if (len[(i + 1) * (m + 1) + j] >= len[i * (m + 1) + j + 1]) ++i;
    else ++j;
  }
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Detection in words

function span(bytes, at, size) {
  const end = Math.min(bytes.length, at + size);
  return `byte${size > 1 ? "s" : ""} ${at}${size > 1 ? "-" + (end - 1) : ""} (${hexOf(bytes.subarray(at, end))})`;
}

// Why the unit at `at` is no Shift_JIS character, for an EUC-JP answer.
function whyNotSjis(bytes, at, s) {
  const b = bytes[at], t = bytes[at + 1];
  if (isSjisLead(b)) return `${hex2(t)} is no Shift_JIS trail byte`;
  if (isKana(b)) return `${hex2(b)} alone is a half-width katakana byte, which counts as Shift_JIS only with HkanaSJIS`;
  return `${hex2(b)} is no Shift_JIS lead byte`;
}

// Why the unit at `at` is no EUC-JP character, for a Shift_JIS answer.
function whyNotEuc(bytes, at, e) {
  const b = bytes[at], t = bytes[at + 1];
  if (isEucLead(b)) return at + 1 < bytes.length ? `${hex2(t)} is no EUC-JP trail byte` : `${hex2(b)} is the last byte`;
  if (b === 0x8e) return e ? `${hex2(t)} is no half-width katakana byte after SS2` : "SS2 and a katakana byte count as EUC-JP only with HkanaEUC";
  if (b === 0x8f) return "SS3 is not followed by an EUC-JP lead and trail byte";
  return `${hex2(b)} is no EUC-JP lead byte`;
}

function reasonText(bytes, x, opts) {
  const [s, e] = opts;
  const before = [];
  if (x.neither) before.push(`${x.neither} byte${x.neither > 1 ? "s" : ""} that began no character of either encoding`);
  if (x.ambiguous) before.push(`${x.ambiguous} pair${x.ambiguous > 1 ? "s" : ""} that read as both (the first ${span(bytes, x.firstAmbiguous, 2)})`);
  if (x.ss2Pairs) before.push(`${x.ss2Pairs} SS2 katakana pair${x.ss2Pairs > 1 ? "s" : ""} that read both ways`);
  // The sentence after what the scan stepped over, with its first letter raised when it opens.
  const said = (rest) => (before.length ? `After ${before.join(", ")}: ${rest}` : rest[0].toUpperCase() + rest.slice(1));
  const at = x.decidedAt, size = x.decidedSize;
  if (x.answer !== x.function) return `The trace answered ${x.answer}, the detection ${x.function}: they should agree.`;
  if (at < bytes.length) {
    if (x.answer === 1) return said(`ESC and "${String.fromCharCode(bytes[at + 1])}" at ${span(bytes, at, 2)} open a JIS shift: JIS at once.`);
    if (x.answer === 2) {
      const kind = bytes[at] === 0x8f ? "an SS3 JIS X 0212 character" : "a two-byte EUC-JP character";
      return said(`${span(bytes, at, size)} form ${kind} but no Shift_JIS character (${whyNotSjis(bytes, at, s)}): EUC-JP.`);
    }
    const kind = size === 1 ? "is a half-width katakana byte, a Shift_JIS character under HkanaSJIS," : "form a Shift_JIS pair";
    return said(`${span(bytes, at, size)} ${kind} but no EUC-JP character (${whyNotEuc(bytes, at, e)}): Shift_JIS.`);
  }
  if (bytes.length === 0) return x.answer === 2 ? "The text is empty, and priorityEUC answers EUC-JP." : "The text is empty, and priorityEUC is off: undecided.";
  if (x.ambiguous) return said("the end came with nothing deciding, and the pairs that read both ways leave it open whatever priorityEUC says: undecided.");
  return said(x.answer === 2 ? "the end came with nothing deciding, and priorityEUC answers EUC-JP." : "the end came with nothing deciding, and priorityEUC is off: undecided.");
}

// ---------------------------------------------------------------------------------------------
// Typed text: Unicode to Shift_JIS by the generated table, then EUC-JP or JIS by the plug-in's
// own converters (the table holds only characters on which those agree with Python's codecs).

let typedTable = null;
function encodeTyped(text, code) {
  if (!typedTable) {
    typedTable = new Map();
    const p = ZedTypedTable.pairs;
    for (let k = 0; k < p.length; k += 2) typedTable.set(p[k], p[k + 1]);
  }
  const out = [];
  const missing = new Set();
  for (const ch of text) {
    const s = typedTable.get(ch.codePointAt(0));
    if (s === undefined) { missing.add(ch); out.push(0x3f); continue; }
    if (s > 0xff) out.push(s >> 8);
    out.push(s & 0xff);
  }
  let bytes = Uint8Array.from(out);
  if (code !== 0) bytes = call("Zed_KCConvert", [0, code], bytes).bytes;
  return { bytes, missing: [...missing] };
}

function parseHex(text) {
  const digits = text.replace(/0x/gi, "").replace(/[\s,]/g, "");
  if (/[^0-9a-f]/i.test(digits)) return { error: "only hexadecimal digits, spaces and commas, please" };
  if (digits.length % 2) return { error: "an odd number of digits: the last one has no partner" };
  const bytes = new Uint8Array(digits.length / 2);
  for (let k = 0; k < bytes.length; ++k) bytes[k] = parseInt(digits.substr(2 * k, 2), 16);
  return { bytes };
}

// ---------------------------------------------------------------------------------------------
// The page

const $ = (id) => document.getElementById(id);
const state = { input: new Uint8Array(0), name: "input", option: 3, output: new Uint8Array(0), outputName: "output.bin" };

const SAMPLE_TEXT = "Sample: 日本語のテキスト：ｶﾀｶﾅ（半角）、ＡＢＣ全角とASCII。\r\n第２行\r\n";
function sample(kind) {
  switch (kind) {
    case "sjis": return encodeTyped(SAMPLE_TEXT, 0).bytes;
    case "euc": return encodeTyped(SAMPLE_TEXT, 2).bytes;
    case "jis": return encodeTyped(SAMPLE_TEXT, 1).bytes;
    case "kana": return encodeTyped("ｱｲｳ ｶﾞｷﾞ ﾊﾟ\r\n", 0).bytes;
    default: return Uint8Array.of(0xe0, 0xa1, 0x0a, 0x0d);
  }
}

function setInputBytes(bytes, name) {
  state.input = bytes;
  state.name = name || "input";
  render();
}

function readCode() {
  const v = $("read-as").value;
  return v === "auto" ? call("Zed_KCCheck", [], state.input).integer : Number(v);
}

function render() {
  const bytes = state.input;
  const check = call("Zed_KCCheck", [], bytes).integer;
  $("input-summary").textContent = `${state.name}: ${bytes.length} byte${bytes.length === 1 ? "" : "s"}; Zed_KCCheck answers ${check} (${ENCODING_NAMES[check]}).`;
  state.cells = drawBytes($("input-view"), bytes, readCode(), null);
  renderDetection(check);
  renderFunction();
  renderAll();
}

function renderDetection(check) {
  const bytes = state.input;
  const ex = explain(bytes, 0, 1, 1);
  $("kccheck").textContent = `Zed_KCCheck = ${check} (${ENCODING_NAMES[check]}): Zed_KCCheckEx with HkanaSJIS False, HkanaEUC True, priorityEUC True` +
    (ex.answer === -1 ? ", whose -1 becomes 2." : `, which answers ${ex.answer}.`);
  const body = $("detect-table").tBodies[0];
  body.textContent = "";
  state.explanations = [];
  OPTION_SETS.forEach((opts, k) => {
    const x = explain(bytes, ...opts);
    state.explanations.push(x);
    const answer = call("Zed_KCCheckEx", opts, bytes).integer;
    const tr = document.createElement("tr");
    const cells = [...opts.map((v) => (v ? "True" : "False")), `${answer} ${ENCODING_NAMES[answer]}`, reasonText(bytes, x, opts)];
    cells.forEach((t, c) => {
      const td = document.createElement("td");
      td.textContent = t;
      if (c === 3) td.className = "answer";
      tr.appendChild(td);
    });
    if (answer !== x.function || answer !== x.answer) tr.lastChild.textContent += " (the page's trace disagrees with the function: a fault)";
    tr.addEventListener("click", () => { state.option = k; showScan(); });
    body.appendChild(tr);
  });
  showScan();
}

const STEP_CLASS = ["scan-unread", "scan-neither", "scan-ambiguous", "scan-ss2", "scan-decided", "scan-decided", "scan-decided"];
function showScan() {
  const rows = $("detect-table").tBodies[0].rows;
  for (let k = 0; k < rows.length; ++k) rows[k].classList.toggle("selected", k === state.option);
  const x = state.explanations[state.option];
  state.cells.forEach((c, i) => {
    c.classList.remove(...STEP_CLASS);
    c.classList.add(STEP_CLASS[x.steps[i]]);
  });
}

function currentFunction() { return Number($("function").value); }

function argumentValues() {
  return [...$("arguments").querySelectorAll("[data-arg]")].map((el) => (el.type === "checkbox" ? (el.checked ? 1 : 0) : Number(el.value)));
}

function buildArguments() {
  const f = FUNCTIONS[currentFunction()];
  const box = $("arguments");
  box.textContent = "";
  for (const a of f.args) {
    const label = document.createElement("label");
    label.append(a.name + " ");
    let el;
    if (a.type === "bool") {
      el = document.createElement("input");
      el.type = "checkbox";
      el.checked = !!a.value;
    } else {
      el = document.createElement("input");
      el.type = "number";
      el.value = a.value;
      el.step = 1;
      el.style.width = "6em";
      if (a.choices) {
        const list = document.createElement("datalist");
        list.id = "choices-" + f.name + "-" + a.name;
        for (const [v, t] of a.choices) {
          const o = document.createElement("option");
          o.value = v;
          o.label = t;
          list.appendChild(o);
        }
        label.appendChild(list);
        el.setAttribute("list", list.id);
        el.title = a.choices.map((c) => c[1]).join(", ");
      }
    }
    el.dataset.arg = a.name;
    el.addEventListener("input", renderFunction);
    label.appendChild(el);
    box.appendChild(label);
  }
  $("declaration").textContent = f.decl;
}

// The encoding the output is in, for the browser's decoder.
function targetLabel(f, args, output) {
  if (f.target) return f.target;
  if (f.name === "Zed_KCConvert") return DECODER_OF[args[1]] || DECODER_OF[readCode()] || "shift_jis";
  const code = f.name === "Zed_CRConvert" ? readCode() : call("Zed_KCCheck", [], output).integer;
  return DECODER_OF[code];
}

function renderFunction() {
  const index = currentFunction();
  const f = FUNCTIONS[index];
  const args = argumentValues();
  const r = call(index, args, state.input);
  const view = $("output-view");
  if (f.integer) {
    view.textContent = "";
    const big = document.createElement("span");
    big.className = "unit u-ascii";
    big.style.fontSize = "20px";
    big.textContent = `${r.integer} (${ENCODING_NAMES[r.integer]})`;
    view.appendChild(big);
    $("output-summary").textContent = "(an Integer)";
    $("output-text").textContent = "";
    state.output = new TextEncoder().encode(String(r.integer) + "\n");
    return;
  }
  const out = r.bytes;
  state.output = out;
  state.outputName = state.name.replace(/\.[^.]*$/, "") + "." + f.name.replace("Zed_", "") + ".bin";
  const label = $("decode-as").value === "auto" ? targetLabel(f, args, out) : $("decode-as").value;
  const code = { shift_jis: 0, "iso-2022-jp": 1, "euc-jp": 2 }[label] ?? 0;
  const changed = changedBytes(state.input, out);
  const count = changed.reduce((a, b) => a + b, 0);
  $("output-summary").textContent = `(${out.length} bytes, ${count} marked; drawn as ${["Shift_JIS", "JIS", "EUC-JP"][code]})`;
  drawBytes(view, out, code, changed);
  $("output-text").textContent = decoder(label).decode(out);
}

function renderAll() {
  const body = $("all-table").tBodies[0];
  body.textContent = "";
  FUNCTIONS.forEach((f, index) => {
    const args = f.args.map((a) => a.value);
    const r = call(index, args, state.input);
    const tr = document.createElement("tr");
    const call_ = `${f.name}(Value${args.map((a) => ", " + a).join("")})`;
    const result = f.integer ? `${r.integer} (${ENCODING_NAMES[r.integer]})` : `${r.bytes.length} bytes`;
    const preview = f.integer ? "" : hexOf(r.bytes.subarray(0, 24)) + (r.bytes.length > 24 ? " …" : "");
    for (const t of [call_, result, preview]) {
      const td = document.createElement("td");
      td.textContent = t;
      tr.appendChild(td);
    }
    tr.addEventListener("click", () => {
      $("function").value = index;
      buildArguments();
      renderFunction();
      $("function-section").scrollIntoView({ behavior: "smooth" });
    });
    body.appendChild(tr);
  });
}

function download() {
  const blob = new Blob([state.output], { type: "application/octet-stream" });
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = state.outputName;
  document.body.appendChild(a);
  a.click();
  setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 0);
}

function readTyped() {
  const code = Number($("text-encoding").value);
  const { bytes, missing } = encodeTyped($("text").value, code);
  $("text-note").textContent = missing.length ? `No ${["Shift_JIS", "JIS", "EUC-JP"][code]} form in the table for ${missing.join(" ")}: written as "?".` : "";
  setInputBytes(bytes, "typed text");
}

function readHex() {
  const r = parseHex($("hex").value);
  $("hex-note").textContent = r.error || "";
  if (r.bytes) setInputBytes(r.bytes, "hex");
}

function wire() {
  const sel = $("function");
  FUNCTIONS.forEach((f, i) => {
    const o = document.createElement("option");
    o.value = i;
    o.textContent = f.name;
    sel.appendChild(o);
  });
  sel.value = FUNCTION_INDEX.get("zed_kcconvert");
  sel.addEventListener("change", () => { buildArguments(); renderFunction(); });
  $("decode-as").addEventListener("change", renderFunction);
  $("read-as").addEventListener("change", render);
  $("download").addEventListener("click", download);
  $("fast-paths").addEventListener("change", (ev) => { zed._zed_set_fast_paths(ev.target.checked ? 1 : 0); render(); });
  $("legend").append(...UNIT_CLASSES.map(([c, t]) => {
    const s = document.createElement("span");
    s.className = "u-" + c;
    s.textContent = t;
    return s;
  }));
  for (const tab of document.querySelectorAll(".tab")) {
    tab.addEventListener("click", () => {
      for (const t of document.querySelectorAll(".tab")) t.classList.toggle("active", t === tab);
      for (const b of document.querySelectorAll(".tab-body")) b.hidden = b.dataset.body !== tab.dataset.tab;
    });
  }
  for (const b of document.querySelectorAll("[data-sample]")) {
    b.addEventListener("click", () => setInputBytes(sample(b.dataset.sample), b.textContent + " sample"));
  }
  $("text").addEventListener("input", readTyped);
  $("text-encoding").addEventListener("change", readTyped);
  $("hex").addEventListener("input", readHex);
  const readFile = async (file) => setInputBytes(new Uint8Array(await file.arrayBuffer()), file.name);
  $("file").addEventListener("change", (ev) => ev.target.files[0] && readFile(ev.target.files[0]));
  const drop = $("drop");
  drop.addEventListener("dragover", (ev) => { ev.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (ev) => {
    ev.preventDefault();
    drop.classList.remove("over");
    if (ev.dataTransfer.files[0]) readFile(ev.dataTransfer.files[0]);
  });
  buildArguments();
}

// For the browser test: batches of calls, and the bytes as base64 both ways.
function fromBase64(s) { return Uint8Array.from(atob(s), (c) => c.charCodeAt(0)); }
function toBase64(bytes) {
  let s = "";
  for (let k = 0; k < bytes.length; k += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(k, k + 0x8000));
  return btoa(s);
}
// cases: [{name, args, input (base64)}]. Gives each result (base64 or Integer), every
// detection answer with the trace's, and the time spent inside the calls alone (in all, and
// for each case the time of one call).
function runBatch(cases, minMs) {
  const inputs = cases.map((c) => fromBase64(c.input));
  const results = cases.map((c, k) => {
    const r = call(c.name, c.args, inputs[k]);
    return r.bytes ? { bytes: toBase64(r.bytes) } : { integer: r.integer };
  });
  const traces = inputs.map((bytes) => OPTION_SETS.map((o) => {
    const x = explain(bytes, ...o);
    return [x.answer, x.function];
  }));
  // The timing: the calls alone, each input set once per call as the host would pass it, case
  // by case; a case is called again until `minMs` have passed, as the browser's clock is coarse.
  const indexes = cases.map((c) => FUNCTION_INDEX.get(c.name.toLowerCase()));
  let calls = 0, ms = 0;
  const each = cases.map((c, k) => {
    const t0 = performance.now();
    let n = 0, t = 0;
    do {
      setInput(inputs[k]);
      zed._zed_call(indexes[k], c.args[0] | 0, c.args[1] | 0, c.args[2] | 0);
      ++n;
      t = performance.now() - t0;
    } while (t < (minMs || 0));
    calls += n;
    ms += t;
    return t / n;
  });
  return { results, traces, calls, ms, each };
}

window.zedPlayground = {
  ready: ZedModule().then((m) => {
    zed = m;
    wire();
    setInputBytes(sample("sjis"), "Shift_JIS sample");
    $("status").textContent = "The functions are loaded: the same sources as zedtext.dll, built for WebAssembly.";
  }),
  call: (name, args, bytes) => call(name, args, bytes),
  runBatch,
  load: (base64, name) => setInputBytes(fromBase64(base64), name),
  selectFunction(name, args) {
    $("function").value = FUNCTION_INDEX.get(name.toLowerCase());
    buildArguments();
    [...$("arguments").querySelectorAll("[data-arg]")].forEach((el, k) => {
      if (args[k] === undefined) return;
      if (el.type === "checkbox") el.checked = !!args[k]; else el.value = args[k];
    });
    renderFunction();
  },
  selectOptionSet(k) { state.option = k; showScan(); },
  inputBase64: () => toBase64(state.input),
  sampleBase64: () => toBase64(sample("sjis")),
  setFastPaths(on) { zed._zed_set_fast_paths(on ? 1 : 0); $("fast-paths").checked = !!on; },
};
