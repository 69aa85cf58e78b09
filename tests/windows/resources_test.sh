#!/usr/bin/env bash
# What the built Windows program carries and needs, read from the file:
# the icon group MAINICON (twelve images, in order, the ones of
# assets/icons/mainicon.ico), the version block, the manifest, the
# resource languages, DLL imports that every Windows has, and no interface
# id taken from a DLL.
#
#   resources_test.sh EXE ICON      ICON: assets/icons/mainicon.ico
#   resources_test.sh --skip REASON  the program was not built
set -uo pipefail

readonly SKIPPED=77
log_tag=resources
# shellcheck source=tests/support/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

if [[ ${1:-} == --skip ]]; then
  log "SKIP: ${2:-}"
  exit $SKIPPED
fi
exe=${1:?usage: resources_test.sh EXE ICON}
icon=${2:?usage: resources_test.sh EXE ICON}
objdump=x86_64-w64-mingw32-objdump

[[ -f $exe ]] || fail "$exe is missing: the Windows program was not built (cmake --build build)"
for tool in wrestool icotool python3 "$objdump"; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh test"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The resources and their languages: the icons and the version block
# Russian (1049), the manifest type 24, id 1.
wrestool -l "$exe" >"$tmp/list" || fail "wrestool cannot read $exe"
log "resources:"
sed 's/^/  /' "$tmp/list"
has() { grep -qE -- "$1" "$tmp/list"; }
has "^--type=14 --name='MAINICON' --language=1049 " || count_failure "no icon group MAINICON in language 1049"
icons=$(grep -c -- "^--type=3 " "$tmp/list")
russian_icons=$(grep -c -- "^--type=3 .*--language=1049 " "$tmp/list")
((icons == 12 && russian_icons == 12)) ||
  count_failure "$icons icon images, $russian_icons of them in language 1049: expected 12, all 1049"
[[ $(grep -c -- "^--type=16 " "$tmp/list") -eq 1 ]] || count_failure "not exactly one version block"
has "^--type=16 --name=1 --language=1049 " || count_failure "no version block 1 in language 1049"
has "^--type=24 --name=1 " || count_failure "no manifest (type 24, id 1)"

# The icon group's images, in the group's order: sizes and depths, and
# each the same image as in the icon file.
wrestool -x --type=14 --name=MAINICON "$exe" >"$tmp/mainicon.ico" 2>/dev/null
icotool -l "$tmp/mainicon.ico" 2>/dev/null |
  sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2 \3/p' >"$tmp/images"
printf '%s\n' "48x48 4" "32x32 4" "24x24 4" "16x16 4" \
  "48x48 8" "32x32 8" "24x24 8" "16x16 8" \
  "48x48 32" "32x32 32" "24x24 32" "16x16 32" >"$tmp/expected-images"
log "MAINICON: $(paste -sd, "$tmp/images" | sed "s/,/, /g")"
cmp -s "$tmp/expected-images" "$tmp/images" ||
  count_failure "MAINICON's images (size, bits per pixel) are not $(paste -sd, "$tmp/expected-images" | sed "s/,/, /g")"
python3 - "$tmp/mainicon.ico" "$icon" <<'EOF' || count_failure "MAINICON's images are not those of $icon"
import struct, sys

def images(path):
    data = open(path, 'rb').read()
    count = struct.unpack_from('<HHH', data, 0)[2]
    entries = [struct.unpack_from('<II', data, 6 + 16 * i + 8) for i in range(count)]
    return [data[offset:offset + size] for size, offset in entries]

built, source = images(sys.argv[1]), images(sys.argv[2])
if len(built) != len(source):
    print(f'  {len(built)} images, the icon file has {len(source)}')
    sys.exit(1)
different = [number for number, (a, b) in enumerate(zip(built, source), 1) if a != b]
if different:
    print(f'  images {different} differ from the icon file\'s')
    sys.exit(1)
EOF

# The version block: its fixed part, its one string table and its
# translation.
wrestool -x --raw --type=16 --name=1 "$exe" >"$tmp/version" 2>/dev/null
[[ -s $tmp/version ]] || count_failure "cannot extract the version block"
python3 - "$tmp/version" <<'EOF' || count_failure "the version block is not as expected"
import struct, sys

data = open(sys.argv[1], 'rb').read()
problems = []

def align(position):
    return (position + 3) & ~3

# A node: length, value length, type (1 text, 0 binary), key, value,
# children, each aligned to 32 bits.
def node(position):
    length, value_length, kind = struct.unpack_from('<HHH', data, position)
    end = position + length
    key_end = position + 6
    while data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
    key = data[position + 6:key_end].decode('utf-16-le')
    value_start = align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_size]
    children = []
    child = align(value_start + value_size)
    while child < end:
        children.append(node(child))
        child = align(child + struct.unpack_from('<H', data, child)[0])
    return key, kind, value, children

def text(value):
    return value.decode('utf-16-le').split('\0')[0]

key, _, fixed, children = node(0)
print(f'  {key}')
if key != 'VS_VERSION_INFO' or len(fixed) != 52:
    print(f'  not a version block: {key}, fixed part of {len(fixed)} bytes')
    sys.exit(1)
(signature, _, file_ms, file_ls, product_ms, product_ls, flags_mask, flags,
 file_os, file_type, file_subtype, _, _) = struct.unpack('<13I', fixed)
def version(ms, ls):
    return f'{ms >> 16}.{ms & 0xffff}.{ls >> 16}.{ls & 0xffff}'
print(f'  file version {version(file_ms, file_ls)}, product version {version(product_ms, product_ls)}, '
      f'flags {flags:#x}, OS {file_os:#x}, type {file_type:#x}')
checks = [
    (signature == 0xFEEF04BD, f'signature {signature:#x}'),
    (version(file_ms, file_ls) == '0.0.0.0', 'file version'),
    (version(product_ms, product_ls) == '0.0.0.0', 'product version'),
    (flags == 0, 'file flags'),
    (file_os == 0x4, 'OS (VOS__WINDOWS32)'),
    (file_type == 0x1, 'file type (VFT_APP)'),
]
problems += [f'fixed part: {what}' for ok, what in checks if not ok]

blocks = {child[0]: child for child in children}
if sorted(blocks) != ['StringFileInfo', 'VarFileInfo'] or len(children) != 2:
    print(f'  blocks {[child[0] for child in children]}: expected StringFileInfo and VarFileInfo')
    sys.exit(1)
tables = blocks['StringFileInfo'][3]
if [table[0] for table in tables] != ['041904E3']:
    problems.append(f'string tables {[table[0] for table in tables]}: expected only 041904E3')
strings = {}
for table in tables:
    for name, _, value, _ in table[3]:
        strings[name] = text(value)
        print(f'  {table[0]} {name} = "{strings[name]}"')
expected = {
    'FileVersion': '0.0.0.0', 'ProductVersion': '1.0.0.0',
    'Comments': '', 'InternalName': '', 'LegalCopyright': '', 'LegalTrademarks': '',
    'OriginalFilename': '', 'PrivateBuild': '', 'ProductName': '', 'SpecialBuild': '',
}
for name, value in expected.items():
    if strings.get(name) != value:
        problems.append(f'{name} is {strings.get(name)!r}, expected {value!r}')
for name in ('CompanyName', 'FileDescription'):
    if not strings.get(name):
        problems.append(f'{name} is missing or empty')
extra = set(strings) - set(expected) - {'CompanyName', 'FileDescription'}
if extra:
    problems.append(f'keys that a version block does not have: {sorted(extra)}')

translations = [(name, value) for name, _, value, _ in blocks['VarFileInfo'][3]]
print(f'  VarFileInfo {[(name, value.hex()) for name, value in translations]}')
if translations != [('Translation', struct.pack('<HH', 0x0419, 1251))]:
    problems.append('VarFileInfo: expected only Translation 0x0419, 1251')

for problem in problems:
    print(f'  {problem}')
sys.exit(1 if problems else 0)
EOF

# The manifest: the program's own identity, version 6 of the common
# controls and the DPI awareness.
wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest" 2>/dev/null
python3 - "$tmp/manifest" <<'EOF' || count_failure "the manifest is not as expected"
import sys
import xml.etree.ElementTree as ElementTree

ns = '{urn:schemas-microsoft-com:asm.v1}'
try:
    root = ElementTree.parse(sys.argv[1]).getroot()
except ElementTree.ParseError as error:
    print(f'  not XML: {error}')
    sys.exit(1)
problems = []
own = root.find(f'{ns}assemblyIdentity')
if own is None:
    problems.append('no assemblyIdentity of the program')
else:
    print(f'  program: {own.attrib}')
    for name, value in (('type', 'win32'), ('version', '1.0.0.0'), ('processorArchitecture', '*')):
        if own.get(name) != value:
            problems.append(f'the program\'s {name} is {own.get(name)!r}, expected {value!r}')
    if not own.get('name'):
        problems.append('the program\'s assembly has no name')
dependencies = root.findall(f'{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity')
wanted = {'type': 'win32', 'name': 'Microsoft.Windows.Common-Controls', 'version': '6.0.0.0',
          'processorArchitecture': '*', 'publicKeyToken': '6595b64144ccf1df', 'language': '*'}
print(f'  dependencies: {[dependency.attrib for dependency in dependencies]}')
if [dependency.attrib for dependency in dependencies] != [wanted]:
    problems.append(f'expected one dependency: {wanted}')
# Drawn at the monitor's DPI: per monitor (version 2) on Windows 10, at the
# system's DPI on Windows 7 and 8.1.
settings = {}
for element in root.iter():
    if element.tag.endswith('}dpiAware') or element.tag.endswith('}dpiAwareness'):
        settings[element.tag] = (element.text or '').strip()
print(f'  DPI settings: {settings}')
wanted_dpi = {'{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware': 'true',
              '{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness': 'PerMonitorV2'}
if settings != wanted_dpi:
    problems.append(f'expected the DPI settings {wanted_dpi}')
for problem in problems:
    print(f'  {problem}')
sys.exit(1 if problems else 0)
EOF

# The imported DLLs: only those of Windows itself. A run-time DLL of the
# compiler (libstdc++, libgcc, libwinpthread) or libjpeg's would be missing
# on the user's machine.
"$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$tmp/imports"
log "imports: $(tr '\n' ' ' <"$tmp/imports")"
grep -qix 'kernel32.dll' "$tmp/imports" || count_failure "no import of KERNEL32.dll: cannot read the import table"
windows_dlls=" advapi32.dll comctl32.dll comdlg32.dll dwmapi.dll gdi32.dll gdiplus.dll imm32.dll
  kernel32.dll msimg32.dll msvcrt.dll oleacc.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll
  uxtheme.dll version.dll windowscodecs.dll winmm.dll ws2_32.dll "
while read -r dll; do
  [[ $windows_dlls == *" ${dll,,}"[[:space:]]* ]] || count_failure "imports $dll, which Windows does not have"
done <"$tmp/imports"

# Interface ids are data of the program's own (libuuid); one imported from
# a DLL's import library is a thunk's address, and the system answers a
# request for that "interface" with E_NOINTERFACE.
"$objdump" -p "$exe" | awk '/DLL Name:/ { dll = $3 } /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+IID_/ { print dll ": " $3 }' \
  >"$tmp/imported-ids"
[[ ! -s $tmp/imported-ids ]] ||
  count_failure "imports interface ids, as link order gives them when uuid follows the DLLs: $(paste -sd, "$tmp/imported-ids")"

if ((failures > 0)); then
  log "$failures failure(s)"
  exit 1
fi
log "passed"
