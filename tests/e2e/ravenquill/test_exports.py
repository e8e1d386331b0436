"""libravenquill.so exports the 108 rq* functions and nothing else."""
import os
import subprocess
import unittest

import e2e

LIBRARY = os.path.join(e2e.BUILD_ROOT, "ravenquill", "libravenquill.so")

# The whole exported interface, by family.
FAMILIES = {
    "core": "rqRegProc rqSetTimer rqGetTimer rqSetCaption rqSetLogFileName rqIsActive "
            "rqCPUTime rqDeltaTime rqGetHandle rqLocalDate rqLocalTime rqVersion rqStart rqStop",
    "input": "rqInpReset rqInpKeyPress rqInpKeyUp rqInpGetKey rqInpPressAnyKey "
             "rqInpBeginReadKeys rqInpEndReadKeys rqInpGetReadKeys rqInpGetCaretPos "
             "rqInpGetMousePos rqInpSetMousePos rqInpMousePress rqInpMouseClick "
             "rqInpMouseDblClick rqInpMouseUp rqInpGetMouseBtnPress rqInpMouseWheel",
    "drawing": "rqGLGetFPS rqGLGetResX rqGLGetResY rqGLSetViewport rqGLSetBlend rqGLSetColor "
               "rqGLSetOrtho rqGLSetOrthoEx rqGLSetPerspective rqGLTexEnable rqGLTexDisable "
               "rqGLDrawTexture rqGLDrawSprite rqGLDrawClip rqGLDrawTile rqGLClearScreen",
    "fonts": "rqGLFontInit rqGLFontDraw rqGLFontFree rqGLFontInit3D rqGLFontRender3D",
    "textures": "rqTextureParams rqTextureByName rqTextureCreate rqTextureLoad rqTextureUnload",
    "console": "rqConsoleCreate rqConsoleIsActive rqConsolePrint rqConsoleRegCmd "
               "rqConsoleUnRegCmd rqConsoleClear rqConsoleLineColor rqConsoleExecFile "
               "rqConsoleRender",
    "log": "rqLogAdd rqLogAddEx rqLogRewrite",
    "ini": "rqIniAssign rqIniWriteStr rqIniReadStr rqIniWriteInt rqIniReadInt rqIniWriteBool "
           "rqIniReadBool",
    "archives": "rqPackLoadInMem rqPackSetPassword rqPackExtractFiles rqPackGetFileList "
                "rqPackFileExists rqPackReset",
    "sound": "rqSoundInit rqSoundLoad rqSoundPlay rqSoundStop rqSoundStopAll rqSoundFree "
             "rqSoundSetVolume rqSoundVolumeAll rqSoundFreqAll rqSoundSetFrequency "
             "rqSoundEnable rqSoundIsPlaying",
    "ogg": "rqOggLoad rqOggPlay rqOggStop rqOggIsPlaying rqOggPause rqOggSetVolume",
    "mci": "rqMCIPlayFile rqMCIStop",
    "downloads": "rqInetSessionOpen rqInetIsFileExists rqInetDownload rqInetSessionClose "
                 "rqInetCurrentFile rqInetCurrentPercent",
}
ALL = {name for names in FAMILIES.values() for name in names.split()}


class Exports(unittest.TestCase):
    def test_interface_has_108_functions(self):
        self.assertEqual(len(ALL), 108)

    def test_only_rq_functions_are_exported(self):
        out = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], check=True,
                             capture_output=True, text=True).stdout
        symbols = {}
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 3:
                symbols[parts[2]] = parts[1]
        strays = sorted(n for n in symbols if n not in ALL)
        self.assertEqual(strays, [], "exported beyond the interface")
        for name, kind in symbols.items():
            self.assertEqual(kind, "T", name + " is not a function")
        for family, names in FAMILIES.items():
            missing = [n for n in names.split() if n not in symbols]
            self.assertEqual(missing, [], family)


if __name__ == "__main__":
    unittest.main()
