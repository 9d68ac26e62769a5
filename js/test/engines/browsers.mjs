// SPDX-License-Identifier: MIT
// Launching Debian's headless browsers with puppeteer-core: Chromium over
// CDP, Firefox over WebDriver BiDi, each the binary found on PATH with a
// fresh profile in `profile` (which the caller removes).
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import process from 'node:process';
import puppeteer from 'puppeteer-core';

// The full path of `program` on PATH, or an Error naming it.
export function onPath(program) {
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
        const candidate = join(dir, program);
        try {
            accessSync(candidate, constants.X_OK);
            return candidate;
        } catch {}
    }
    throw new Error(`'${program}' is not on PATH (scripts/install-deps js installs it)`);
}

const quiet = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export function launchChromium(profile) {
    const args = [...quiet, '--disable-gpu'];
    // Chromium's sandbox refuses to start as root; only then go without it.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return puppeteer.launch({ browser: 'chrome', executablePath: onPath('chromium'), headless: true,
                              userDataDir: profile, args, protocolTimeout: 300000 });
}

export function launchFirefox(profile) {
    return puppeteer.launch({ browser: 'firefox', executablePath: onPath('firefox-esr'), headless: true,
                              userDataDir: profile, args: quiet, protocolTimeout: 300000 });
}
