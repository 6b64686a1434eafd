// Screenshots of the browser build in Chromium (headless, SwiftShader), for the README:
// node tests/web/screenshots.mjs [OUT_DIR]   (default docs/screenshots; needs scripts/web.sh build);
// the last two at a phone held upright (412 x 915 at 2.625).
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
