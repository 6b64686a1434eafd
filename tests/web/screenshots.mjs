// Screenshots of the browser build in Chromium (headless, SwiftShader), for the README:
// node tests/web/screenshots.mjs [OUT_DIR]   (default docs/screenshots; needs scripts/web.sh build)
import { join } from 'node:path';

import { closeInterstitial, lastFrame, openBrowser, repo, untilFrame } from './support.mjs';

const out = process.argv[2] || join(repo, 'docs', 'screenshots');
const browser = await openBrowser({ width: 1280, height: 720 });
try {
  const page = await browser.context.newPage();
  await page.goto(browser.url + '?trace-types=GameAttribute');
  await untilFrame(page, (f) => f.scene === 'mainmanu' && f.frame >= 90, 'the menu');
  await page.screenshot({ path: join(out, 'web_menu.png') });

  await page.goto(browser.url + '?level=1&seed=1&set=GameAttribute.ageless=true&trace-types=GameAttribute');
  let start = null;
  for (let waited = 0; waited < 180000; waited += 250) {
    await closeInterstitial(page, 0.25);
    const f = await lastFrame(page);
    if (f && f.components.GameAttribute && f.components.GameAttribute.isPlaying) {
      // The run waits for the first move: a jump starts it.
      if (!start) await page.keyboard.press('w');
      start = start || f;
      if (f.frame > start.frame + 150) break;
    }
  }
  await page.screenshot({ path: join(out, 'web_run.png') });
  console.log(`screenshots: ${join(out, 'web_menu.png')}, ${join(out, 'web_run.png')}`);
} finally {
  await browser.close();
}
