"""The Windows executable's headers and resources, read with pefile."""

import os
import struct
import unittest

import pefile

EXE = os.environ.get("TINTORA_WINDOWS_EXE", "")
VERSION = os.environ["TINTORA_VERSION"]
VENDOR = os.environ["TINTORA_VENDOR"]

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
US_ENGLISH = 1033

# What Windows itself provides; anything else would have to ship beside the .exe
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uuid.dll", "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
}


class WindowsExecutableTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)
        cls.resources = {}
        for kind in cls.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for name in kind.directory.entries:
                key = str(name.name) if name.name is not None else name.id
                for lang in name.directory.entries:
                    data = cls.pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                    cls.resources.setdefault(kind.id, {})[(key, lang.id)] = data

    def test_is_a_64_bit_gui_program_with_aslr_and_nx(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x8664)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, 0x20b)           # PE32+
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2)           # Windows GUI, no console
        flags = self.pe.OPTIONAL_HEADER.DllCharacteristics
        for name, bit in (("high-entropy VA", 0x20), ("ASLR", 0x40), ("NX", 0x100)):
            self.assertTrue(flags & bit, name)

    def test_carries_the_stack_protector_and_fortified_calls(self):
        # The program is stripped, so libssp (linked statically) shows by its
        # own reports: one for a smashed stack canary, one for a failed
        # _FORTIFY_SOURCE check.
        with open(EXE, "rb") as f:
            data = f.read()
        self.assertIn(b"*** stack smashing detected ***", data)
        self.assertIn(b"*** buffer overflow detected ***", data)

    def test_imports_only_windows_own_dlls(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertEqual(imported - SYSTEM_DLLS, set())

    def test_has_exactly_the_expected_resource_kinds(self):
        self.assertEqual(set(self.resources), {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST})
        self.assertEqual(list(self.resources[RT_VERSION]), [(1, US_ENGLISH)])
        self.assertEqual(list(self.resources[RT_MANIFEST]), [(1, US_ENGLISH)])

    def test_two_icon_groups_of_the_same_three_32_bit_images(self):
        groups = self.resources[RT_GROUP_ICON]
        self.assertEqual(set(groups), {("IDI_ICON1", US_ENGLISH), ("IDI_ICON2", US_ENGLISH)})

        pictures = []
        for key in sorted(groups):
            data = groups[key]
            reserved, kind, count = struct.unpack_from("<HHH", data)
            self.assertEqual((reserved, kind, count), (0, 1, 3), key)

            images = {}
            for i in range(count):
                w, h, colours, _, planes, bpp, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
                self.assertEqual(bpp, 32, key)
                image = self.resources[RT_ICON][(icon_id, US_ENGLISH)]
                self.assertEqual(len(image), size)
                # a 32-bit DIB of twice the height (colour plus mask)
                header_size, dib_w, dib_h, _, dib_bpp = struct.unpack_from("<IiiHH", image)
                self.assertEqual((header_size, dib_w, dib_h, dib_bpp), (40, w, 2 * h, 32), key)
                images[w] = image

            self.assertEqual(sorted(images), [16, 32, 48], key)
            pictures.append(images)

        self.assertEqual(pictures[0], pictures[1])

    def test_version_block(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(v) for v in VERSION.split("."))
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (major << 16 | minor, patch << 16))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0, 0))      # 0.0.0.0
        self.assertEqual((fixed.FileFlags, fixed.FileOS, fixed.FileType), (0, 0, 0))

        tables = [t for info in self.pe.FileInfo[0] if hasattr(info, "StringTable") for t in info.StringTable]
        self.assertEqual(len(tables), 1)
        self.assertEqual(tables[0].LangID, b"040904E4")

        entries = [(k.decode(), v.decode()) for k, v in tables[0].entries.items()]
        self.assertEqual([k for k, _ in entries],
                         ["CompanyName", "LegalCopyright", "FileDescription", "FileVersion",
                          "ProductName", "ProductVersion"])
        values = dict(entries)
        self.assertEqual(values["CompanyName"], VENDOR)
        self.assertIn(VENDOR, values["LegalCopyright"])
        self.assertNotIn("\n", values["LegalCopyright"])
        self.assertEqual(values["FileDescription"], "Tintora")
        self.assertEqual(values["FileVersion"], VERSION)
        self.assertEqual(values["ProductName"], "Tintora")
        self.assertEqual(values["ProductVersion"], VERSION)

        translations = [v.entry for info in self.pe.FileInfo[0] if hasattr(info, "Var") for v in info.Var]
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04e4"}])

    def test_manifest_only_asks_to_run_as_the_invoker(self):
        import xml.etree.ElementTree as ET

        root = ET.fromstring(self.resources[RT_MANIFEST][(1, US_ENGLISH)])
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3"}

        self.assertEqual([child.tag for child in root], ["{urn:schemas-microsoft-com:asm.v3}trustInfo"])
        levels = root.findall(".//v3:requestedExecutionLevel", ns)
        self.assertEqual(len(levels), 1)
        self.assertEqual(levels[0].attrib, {"level": "asInvoker", "uiAccess": "false"})


if __name__ == "__main__":
    unittest.main()
