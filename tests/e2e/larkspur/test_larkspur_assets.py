"""The train game started from a broken install: each broken asset file is
refused before the menu, with its "Error: " line and the error box, as a
missing configuration is."""
import json
import os
import tempfile
import unittest

import e2e

DEEP = 100000  # levels of nesting: copying such a value once ended the stack
# Sanitizer runs only: the runtime's tracking of dynamic TLS guesses a block's
# bounds from its address, and a block that happens to sit 16 bytes into a page
# is misread, which ends the leak check at exit with a crash of its own (seen
# with one missing image here). The thread blocks stay reachable from the
# thread, so nothing is lost to the leak check by turning the tracking off.
ENV = {"ASAN_OPTIONS": ":".join(
    o for o in (os.environ.get("ASAN_OPTIONS"), "intercept_tls_get_addr=0") if o)}
TOO_DEEP = "nests arrays and objects more than 64 levels deep"


def nested(inner="1"):
    return "[" * DEEP + inner + "]" * DEEP


def deep_config(stage):
    # 200 KB, all under "window".
    return {"assets/config.json": '{"window": ' + nested() + "}"}


def deep_manifest(stage):
    with open(os.path.join(stage, "manifest")) as f:
        text = f.read()
    return {"manifest": text.replace('"libraryArgs": []', '"libraryArgs": ' + nested(""), 1)}


def deep_asset_list(stage):
    with open(os.path.join(stage, "manifest")) as f:
        manifest = json.load(f)
    records = manifest["assets"]
    at = records.index('"path": "assets/config.json"') + len('"path": ')
    records = records[:at] + nested() + records[at + len('"assets/config.json"'):]
    manifest["assets"] = records
    return {"manifest": json.dumps(manifest)}


def manifest_images():
    """The paths of the images the staged manifest lists."""
    with open(os.path.join(e2e.stage_dir("larkspur"), "manifest")) as f:
        records = json.loads(json.load(f)["assets"])
    return [r["path"] for r in records if r["type"] == "IMAGE"]


def deep_pattern(stage):
    return {"assets/patterns/l1-1.json":
            '{"track": [{"id": 0, "type": "curve", "from": [0, 0], "next": [%s]}]}' % nested()}


class BrokenAssetFiles(unittest.TestCase):
    def test_each_is_refused_at_start(self):
        # name, files to write (None: remove), the error, a line traced on stdout
        cases = [
            ("no config", lambda stage: {"assets/config.json": None},
             'Cannot read asset "assets/config.json" (%s/assets/config.json)', None),
            ("config nested deep", deep_config, "assets/config.json " + TOO_DEEP, None),
            # The manifest names itself, not the configuration it could not list.
            ("manifest nested deep", deep_manifest,
             'Could not load asset manifest "%s/manifest": the manifest ' + TOO_DEEP,
             "Could not load asset manifest (the manifest %s)" % TOO_DEEP),
            ("asset list nested deep", deep_asset_list,
             'Could not load asset manifest "%s/manifest": the asset list ' + TOO_DEEP,
             "Could not load asset manifest (the asset list %s)" % TOO_DEEP),
            ("pattern nested deep", deep_pattern,
             'Pattern "assets/patterns/l1-1.json" ' + TOO_DEEP, None),
        ]
        # Every image, also those first drawn when a game starts or in a later
        # pattern: missing, each would only end the handler that needs it.
        images = manifest_images()
        self.assertIn("assets/s/car.png", images)
        cases += [(path + " missing", lambda stage, path=path: {path: None},
                   'Cannot read image "%s/' + path + '"', None) for path in images]
        for name, files, error, trace in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp, \
                    e2e.Display(1200, 1600) as d:
                stage = e2e.copy_stage("larkspur", tmp)
                for path, text in files(stage).items():
                    if text is None:
                        os.remove(os.path.join(stage, path))
                    else:
                        with open(os.path.join(stage, path), "w") as f:
                            f.write(text)
                if "%s" in error:
                    error = error % os.path.realpath(stage)
                p = d.start("larkspur", cwd=stage, env=ENV)
                try:
                    wid = d.find_window("^Error$")
                    e2e.wait_until(lambda: p.stderr(), what="the error on stderr")
                    self.assertEqual(p.stderr(), "Error: %s\n" % error)
                    if trace:
                        self.assertIn(trace, p.stdout())
                    d.focus(wid)
                    d.key("Return")
                    self.assertEqual(p.wait(10), 255)  # -1
                finally:
                    p.kill()


if __name__ == "__main__":
    unittest.main()
