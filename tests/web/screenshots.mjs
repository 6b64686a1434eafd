// Screenshots of the browser build in Chromium (headless, SwiftShader), for the README:
// node tests/web/screenshots.mjs [OUT_DIR]   (default docs/screenshots; needs scripts/web.sh build);
// then at a phone held upright (412 x 915 at 2.625): the menu, a run, the loading bar and the
// install icon.
import { join } from 'node:path';

import { openBrowser, repo, untilFrame } from './support.mjs';

const out = process.argv[2] || join(repo, 'docs', 'screenshots');
const browser = await openBrowser({ width: 1280, height: 720 });
try {
  const page = await browser.context.newPage();
  await page.goto(browser.url + '?trace-types=GameAttribute');
  await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 90, 'the menu');
  await page.screenshot({ path: join(out, 'web_menu.png') });

  await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=GameAttribute&trace-entities=Player');
  // The run under way: the street built and the runner some way down it, one lane to the right.
  await untilFrame(page, (f) => f.entities.Player && f.entities.Player.position[2] > 20, 'the runner under way', 180000);
  await page.keyboard.press('d');
  await untilFrame(page, (f) => f.entities.Player.position[2] > 45, 'the runner further on', 180000);
  await page.screenshot({ path: join(out, 'web_run.png') });
  console.log(`screenshots: ${join(out, 'web_menu.png')}, ${join(out, 'web_run.png')}`);
} finally {
  await browser.close();
}

// A phone held upright in Chromium's phone emulation: 412 x 915 CSS pixels at 2.625 pixels each.
const phone = await openBrowser({ width: 412, height: 915 }, [], {
  context: { deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
});
try {
  const page = await phone.context.newPage();
  await page.goto(phone.url + '?trace-types=GameAttribute');
  await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 90, 'the menu');
  await page.screenshot({ path: join(out, 'web_portrait_menu.png') });
  await page.goto(phone.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=GameAttribute&trace-entities=Player');
  await untilFrame(page, (f) => f.entities.Player && f.entities.Player.position[2] > 45, 'the runner under way', 180000);
  await page.screenshot({ path: join(out, 'web_portrait_run.png') });
  console.log(`screenshots: ${join(out, 'web_portrait_menu.png')}, ${join(out, 'web_portrait_run.png')}`);
} finally {
  await phone.close();
}

// The app on a phone: the loading bar half way on a slow link (1.6 Mbit/s through DevTools'
// throttling), and the install icon as a launcher shows it (cut to a circle and to a rounded
// square, as maskable icons are), beside the app's name.
const app = await openBrowser({ width: 412, height: 915 }, [], {
  context: { deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
});
try {
  const page = await app.context.newPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
  await page.goto(app.url);
  await page.waitForFunction(() => window.lrPage && lrPage.progress >= 50, null, { timeout: 60000, polling: 20 });
  await page.waitForTimeout(120); // the bar's short transition
  await page.screenshot({ path: join(out, 'web_loading.png') });
  await page.waitForFunction(() => lrPage.started, null, { timeout: 60000 });
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  const icon = await app.context.newPage();
  await icon.goto(app.url + 'manifest.webmanifest');
  const manifest = JSON.parse(await icon.evaluate(() => document.body.innerText));
  const src = manifest.icons.find((i) => i.sizes === '512x512' && i.purpose === 'maskable').src;
  await icon.setContent(`<body style="margin:0;background:#dfe3ea;font:16px sans-serif;display:flex;gap:36px;justify-content:center;align-items:center;height:100vh">
    <figure style="margin:0;text-align:center"><img src="${app.url + src}" style="width:120px;height:120px;border-radius:50%"><figcaption style="margin-top:8px">${manifest.short_name}</figcaption></figure>
    <figure style="margin:0;text-align:center"><img src="${app.url + src}" style="width:120px;height:120px;border-radius:26px"><figcaption style="margin-top:8px">${manifest.short_name}</figcaption></figure>
    </body>`);
  await icon.setViewportSize({ width: 412, height: 240 });
  await icon.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
  await icon.screenshot({ path: join(out, 'web_install_icon.png') });
  console.log(`screenshots: ${join(out, 'web_loading.png')}, ${join(out, 'web_install_icon.png')}`);
} finally {
  await app.close();
}
