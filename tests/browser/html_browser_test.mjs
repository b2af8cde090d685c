#!/usr/bin/env node
// Opens a hypertext listing made by kaldolist in headless Chromium and uses it as a
// reader would: clicks an identifier and lands on its declaration, clicks a reference
// line number and lands on that line, expands a node of the routine tree, and checks the
// bar charts of the code analysis against the numbers printed beside them. Talks to the
// browser over the DevTools protocol on a pipe (no network port, no packages).
//
//   node html_browser_test.mjs --kaldolist PATH --fixtures DIR [--screenshot FILE] [--keep DIR]
//
// Exit status: 0 passed, 1 failed, 77 skipped (no chromium).

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const Skip = 77;

function parseArgs(argv) {
    const args = { kaldolist: null, fixtures: null, screenshot: null, keep: null };
    for (let i = 0; i < argv.length; i++) {
        const name = argv[i].replace(/^--/, "");
        if (!(name in args) || i + 1 >= argv.length) throw new Error(`usage: unknown or incomplete option ${argv[i]}`);
        args[name] = argv[++i];
    }
    if (!args.kaldolist || !args.fixtures) throw new Error("usage: --kaldolist PATH --fixtures DIR are required");
    return args;
}

function findChromium() {
    const candidates = [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"].filter(Boolean);
    return candidates.find((c) => {
        try {
            fs.accessSync(c, fs.constants.X_OK);
            return true;
        } catch {
            return false;
        }
    });
}

// --- the listing under test ----------------------------------------------------------------

function makeListing(args, work) {
    const src = path.join(work, "src");
    fs.mkdirSync(src);
    for (const f of ["LEDGER.PAS", "LEDGIO.INC", "LEDGRPT.INC", "NESTING.PAS"])
        fs.copyFileSync(path.join(args.fixtures, f), path.join(src, f));
    const html = path.join(work, "html");
    const run = spawnSync(
        args.kaldolist,
        ["-q", "--html", html, "-o", path.join(work, "*.LST"),
         "-s", "crossReference=Comprehensive", "-s", "detailLevel=2", "-s", "procTableList=On",
         "-s", "codeAnalysis=On", "-s", "sourceIncludeFiles=Yes", "-s", "lineNumbers=Relative",
         "LEDGER.PAS", "NESTING.PAS"],
        { cwd: src, encoding: "utf8" });
    if (run.error) throw run.error;
    // Without the standard units' XREF files beside the program the run reports error 26
    // and goes on; anything else is a failure.
    const otherErrors = run.stderr.split("\n").filter((l) => l.trim() && !l.includes("Error 26:"));
    if (run.status > 1 || otherErrors.length > 0) throw new Error(`kaldolist failed (${run.status}): ${run.stderr}`);
    return html;
}

// --- a minimal DevTools protocol client over --remote-debugging-pipe -------------------------

class Browser {
    constructor(executable, profile) {
        const flags = [
            "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions",
            `--user-data-dir=${profile}`, "--remote-debugging-pipe", "--allow-file-access-from-files",
        ];
        // The sandbox needs an unprivileged user; root can only run without it.
        if (process.geteuid && process.geteuid() === 0) flags.push("--no-sandbox");
        this.proc = spawn(executable, [...flags, "about:blank"], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
        this.stderr = "";
        this.proc.stderr.on("data", (d) => (this.stderr += d));
        this.out = this.proc.stdio[3];
        this.in = this.proc.stdio[4];
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        let buffer = Buffer.alloc(0);
        this.in.on("data", (chunk) => {
            buffer = Buffer.concat([buffer, chunk]);
            let end;
            while ((end = buffer.indexOf(0)) >= 0) {
                const msg = JSON.parse(buffer.subarray(0, end).toString("utf8"));
                buffer = buffer.subarray(end + 1);
                this.dispatch(msg);
            }
        });
        this.exited = new Promise((resolve) => this.proc.on("exit", resolve));
    }

    dispatch(msg) {
        if (msg.id !== undefined && this.pending.has(msg.id)) {
            const { resolve, reject } = this.pending.get(msg.id);
            this.pending.delete(msg.id);
            if (msg.error) reject(new Error(`${msg.error.message} (${msg.error.code})`));
            else resolve(msg.result);
            return;
        }
        for (const l of this.listeners) l(msg);
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        const msg = { id, method, params };
        if (sessionId) msg.sessionId = sessionId;
        this.out.write(JSON.stringify(msg) + "\0");
        return new Promise((resolve, reject) => {
            this.pending.set(id, { resolve, reject });
            setTimeout(() => {
                if (this.pending.delete(id)) reject(new Error(`timeout: ${method}\n${this.stderr}`));
            }, 20000);
        });
    }

    waitFor(predicate, what) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`timeout waiting for ${what}`)), 20000);
            const listener = (msg) => {
                if (predicate(msg)) {
                    clearTimeout(timer);
                    this.listeners = this.listeners.filter((l) => l !== listener);
                    resolve(msg);
                }
            };
            this.listeners.push(listener);
        });
    }

    async close() {
        try {
            await this.send("Browser.close");
        } catch {
            this.proc.kill("SIGKILL");
        }
        await this.exited;
    }
}

// One tab with a page loaded.
class Page {
    constructor(browser, sessionId) {
        this.b = browser;
        this.s = sessionId;
        this.requests = [];
        browser.listeners.push((msg) => {
            if (msg.sessionId === sessionId && msg.method === "Network.requestWillBeSent")
                this.requests.push(msg.params.request.url);
        });
    }

    static async open(browser, url) {
        const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
        const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
        const page = new Page(browser, sessionId);
        await page.send("Page.enable");
        await page.send("Network.enable");
        await page.send("Emulation.setDeviceMetricsOverride", { width: 1200, height: 800, deviceScaleFactor: 1, mobile: false });
        await page.goto(url);
        return page;
    }

    send(method, params) {
        return this.b.send(method, params, this.s);
    }

    async goto(url) {
        const loaded = this.b.waitFor((m) => m.sessionId === this.s && m.method === "Page.loadEventFired", `load of ${url}`);
        await this.send("Page.navigate", { url });
        await loaded;
    }

    // Evaluates an expression in the page (the protocol's own evaluation: the page has no
    // scripts of its own and its policy allows none).
    async eval(expression) {
        const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(`in page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
        return r.result.value;
    }

    // A real mouse click at the centre of the element the selector expression finds,
    // scrolled into view first.
    async click(elementExpr, dx = null) {
        const box = await this.eval(`(() => { const e = ${elementExpr}; if (!e) return null;
            e.scrollIntoView({block: "center"}); const r = e.getBoundingClientRect();
            return {x: r.left, y: r.top, w: r.width, h: r.height}; })()`);
        if (!box) throw new Error(`nothing to click: ${elementExpr}`);
        const x = box.x + (dx === null ? box.w / 2 : dx);
        const y = box.y + box.h / 2;
        for (const type of ["mouseMoved", "mousePressed", "mouseReleased"])
            await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: type === "mouseMoved" ? 0 : 1 });
        await new Promise((r) => setTimeout(r, 150));
    }
}

// --- the checks -------------------------------------------------------------------------------

const failures = [];
function check(ok, what) {
    console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
    if (!ok) failures.push(what);
}

// The element the URL's fragment names, and whether it is in view.
const landed = `(() => { const t = document.querySelector(":target");
    if (!t) return null; const r = t.getBoundingClientRect();
    return {id: t.id, cls: t.className, text: t.textContent, inView: r.top >= 0 && r.bottom <= innerHeight,
            hash: location.hash}; })()`;

async function identifierLandsOnDeclaration(page) {
    // A use of a declared variable in the main program's statements.
    const pick = await page.eval(`(() => {
        const uses = [...document.querySelectorAll('pre span[id^="L"] > a:not(.d)')];
        const a = uses.reverse().find((x) => x.getAttribute("href").startsWith("#L"));
        if (!a) return null;
        a.setAttribute("data-picked", "1");
        return {name: a.textContent, href: a.getAttribute("href"), from: a.closest('span[id^="L"]').id};
    })()`);
    check(pick !== null, "the page has identifiers linked to their declarations");
    if (!pick) return;
    await page.click(`document.querySelector('[data-picked="1"]')`);
    const t = await page.eval(landed);
    check(t !== null && "#" + t.id === pick.href && /^L\d/.test(t.id),
          `clicking ${pick.name} on ${pick.from} lands on source line ${pick.href} (got ${t?.hash})`);
    check(t !== null && t.inView, "the declaration line is scrolled into view");
    const declared = await page.eval(`[...document.querySelectorAll("${pick.href.replace(".", "\\\\.")} a.d")]
        .map((a) => a.textContent.toUpperCase())`);
    check(declared.includes(pick.name.toUpperCase()), `line ${pick.href} declares ${pick.name} (${declared})`);
}

async function referenceLandsOnLine(page) {
    // The last reference of an entry with several, so that the jump is a real one.
    const pick = await page.eval(`(() => {
        const entries = [...document.querySelectorAll("span.x")];
        for (const e of entries) {
            const name = e.textContent.trim().split(/\\s+/)[0];
            const refs = [];
            for (let n = e.nextSibling; n && !(n.nodeType === 1 && n.matches("span.x")); n = n.nextSibling)
                if (n.nodeType === 1 && n.matches("a")) refs.push(n);
            if (refs.length >= 3) {
                const a = refs[refs.length - 1];
                a.setAttribute("data-picked-ref", "1");
                return {name, href: a.getAttribute("href"), text: a.textContent};
            }
        }
        return null; })()`);
    check(pick !== null, "the cross-reference has line references");
    if (!pick) return;
    await page.click(`document.querySelector('[data-picked-ref="1"]')`);
    const t = await page.eval(landed);
    check(t !== null && "#" + t.id === pick.href && /^L\d/.test(t.id),
          `clicking reference "${pick.text.trim()}" of ${pick.name} lands on ${pick.href} (got ${t?.hash})`);
    check(t !== null && t.inView, "the referenced line is scrolled into view");
    check(t !== null && t.text.toUpperCase().includes(pick.name), `line ${pick.href} mentions ${pick.name}`);
}

async function treeExpands(page) {
    // Rendered and visible: a closed node's content is laid out but not shown.
    const shown = "((e) => e.checkVisibility() && e.getBoundingClientRect().height > 0)";
    const before = await page.eval(`(() => { const shown = ${shown};
        const d = document.querySelector(".map details:not([open])");
        if (!d) return null;
        d.setAttribute("data-picked-node", "1");
        const kids = d.querySelector(":scope > .kids");
        return {kidsShown: shown(kids), count: kids.children.length}; })()`);
    check(before !== null, "the routine tree has a closed node");
    if (!before) return;
    check(!before.kidsShown, "a closed node hides its routines");
    // Click the node's marker, left of the line text (the routine's name is a link).
    await page.click(`document.querySelector('[data-picked-node="1"] > summary')`, 4);
    const after = await page.eval(`(() => { const shown = ${shown}; const d = document.querySelector('[data-picked-node="1"]');
        const kids = d.querySelector(":scope > .kids");
        return {open: d.open, kidsShown: shown(kids)}; })()`);
    check(after.open && after.kidsShown, `clicking the node opens it and shows its ${before.count} routine(s)`);
    const link = await page.eval(`(() => { const a = document.querySelector(".map a.r");
        return a && document.getElementById(a.getAttribute("href").slice(1)) ? a.getAttribute("href") : null; })()`);
    check(link !== null, `map entries link to routine bodies (${link})`);
}

async function chartsMatchNumbers(page) {
    const charts = await page.eval(`(() => {
        const out = {};
        for (const svg of document.querySelectorAll("svg[data-chart]")) {
            const lines = svg.parentElement.querySelector("pre").textContent.split("\\n").filter((l) => l.trim());
            const printed = lines.map((l) => {
                const m = l.match(/^\\s*(\\d+) identifiers/) || l.match(/(\\d+)\\s*$/);
                return m ? Number(m[1]) : null; });
            const bars = [...svg.querySelectorAll("rect")].map((r) => Number(r.getAttribute("data-count")));
            const widths = [...svg.querySelectorAll("rect")].map((r) => r.getBBox().width);
            out[svg.getAttribute("data-chart")] = {printed, bars, widths};
        }
        return out; })()`);
    for (const [name, bars] of [["statements", 6], ["usage", 11]]) {
        const c = charts[name];
        check(c !== undefined, `the ${name} chart is on the page`);
        if (!c) continue;
        check(c.bars.length === bars, `the ${name} chart has ${bars} bars (has ${c.bars.length})`);
        check(JSON.stringify(c.bars) === JSON.stringify(c.printed),
              `the ${name} bars carry the printed counts (${c.bars} vs ${c.printed})`);
        const most = Math.max(...c.bars);
        const longest = c.widths[c.bars.indexOf(most)];
        check(c.bars.every((n, i) => (n === 0) === (c.widths[i] === 0) && c.widths[i] <= longest),
              `the ${name} bars are drawn to scale`);
    }
}

async function indexLinksPages(page, html) {
    await page.goto(pathToFileURL(path.join(html, "index.html")).href);
    const rows = await page.eval(`[...document.querySelectorAll("table.files tr")].slice(1)
        .map((tr) => [...tr.cells].map((c) => c.textContent))`);
    check(rows.length === 2 && rows[0][0] === "LEDGER.PAS" && rows[1][0] === "NESTING.PAS",
          `the index lists the files in order (${JSON.stringify(rows)})`);
    check(rows.every((r) => Number(r[1]) > 0 && Number(r[2]) > 0), "the index shows routine and identifier counts");
    await page.click(`document.querySelector('table.files a[href="NESTING.html"]')`);
    const title = await page.eval("document.title");
    check(title === "NESTING.PAS", `the index links to the pages (${title})`);
}

async function main() {
    const args = parseArgs(process.argv.slice(2));
    const chromium = findChromium();
    if (!chromium) {
        console.log("SKIP: chromium not found (install Debian's chromium package, or set CHROMIUM)");
        return Skip;
    }
    const work = fs.mkdtempSync(path.join(os.tmpdir(), "kaldo-browser-"));
    const browser = new Browser(chromium, path.join(work, "profile"));
    try {
        const html = makeListing(args, work);
        const url = pathToFileURL(path.join(html, "LEDGER.html")).href;
        const page = await Page.open(browser, url);
        await identifierLandsOnDeclaration(page);
        if (args.screenshot) {
            // The declaration just reached, highlighted, with the code around it.
            const shot = await page.send("Page.captureScreenshot", { format: "png" });
            fs.writeFileSync(args.screenshot, Buffer.from(shot.data, "base64"));
            console.log(`screenshot: ${args.screenshot}`);
        }
        await page.goto(url);
        await referenceLandsOnLine(page);
        await page.goto(pathToFileURL(path.join(html, "NESTING.html")).href);
        await treeExpands(page);
        await page.goto(url);
        await chartsMatchNumbers(page);

        await indexLinksPages(page, html);
        const outside = page.requests.filter((u) => !u.startsWith("file:") && !u.startsWith("about:"));
        check(outside.length === 0, `the pages load nothing from elsewhere (${outside.join(", ")})`);
        if (args.keep) fs.cpSync(html, args.keep, { recursive: true });
    } finally {
        await browser.close();
        fs.rmSync(work, { recursive: true, force: true });
    }
    console.log(failures.length === 0 ? "PASS" : `${failures.length} check(s) failed`);
    return failures.length === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (err) => {
    console.error(`error: ${err.stack ?? err}`);
    process.exit(1);
});
