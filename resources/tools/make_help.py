#!/usr/bin/env python3
"""Makes the program's help pages from the help source (resources/help/).

  make_help.py SOURCE_DIR DATA_DIR OUT_DIR

SOURCE_DIR holds the written pages, several to a file (see
resources/help/README.md for the markup). DATA_DIR is resources/data: the
help index ("HELPINDEX"), the command names and extended hints
("COMMANDHINTS"), the hot keys ("HOTKEYTABLE"), the main menu and the
dialogs ("FORM") give the lists of commands, keys and controls, so that the
pages follow the program when its resources change. OUT_DIR receives one
HTML page per page name, "index.htm" (the start page) and "help.css".

Stops with the file and line of the fault when a page the help index names
is missing, an anchor or a link does not resolve, or a page has no text.
"""
import html
import os
import re
import sys

# ---------------------------------------------------------------------------
# The program's resources


def read_strtab(path):
    table = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            key, _, text = line.partition('\t')
            text = text.replace('\\t', '\t').replace('\\n', '\n').replace('\\r', '\r').replace('\\\\', '\\')
            table[int(key)] = text
    return table


def read_hotkeys(path):
    keys = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            key, _, cmd = line.partition('\t')
            cmd = int(cmd)
            if cmd:
                keys.setdefault(cmd, []).append(key)
    return keys


def plain_caption(caption):
    caption = caption.split('\t')[0]
    caption = caption.replace('&&', '\0').replace('&', '').replace('\0', '&')
    return caption.rstrip('.').rstrip('\u2026').strip()


def read_menu(path):
    """Command id -> menu path ("Format > Font") of the main menu."""
    paths = {}
    stack = []  # (indent, caption)
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            indent = len(line) - len(line.lstrip(' '))
            text = line.strip()
            if text == '-':
                continue
            caption, _, cmd = text.partition('\t')
            while stack and stack[-1][0] >= indent:
                stack.pop()
            stack.append((indent, plain_caption(caption)))
            if cmd.strip():
                cmd = int(cmd)
                if cmd and cmd not in paths:
                    paths[cmd] = ' > '.join(c for _, c in stack)
    return paths


class Component:
    def __init__(self, kind, name):
        self.kind = kind
        self.name = name
        self.props = {}
        self.children = []


def read_form(path):
    root = None
    stack = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            s = line.strip()
            if not s or s.startswith('#'):
                continue
            m = re.match(r'^(\w+)(?:\s+(\w+))?\s*\{$', s)
            if m:
                c = Component(m.group(1), m.group(2) or '')
                if stack:
                    stack[-1].children.append(c)
                else:
                    root = c
                stack.append(c)
                continue
            if s == '}':
                if stack:
                    stack.pop()
                continue
            m = re.match(r'^(\w+)\s*=\s*(.*)$', s)
            if m and stack:
                stack[-1].props[m.group(1)] = m.group(2)
    return root


def string_value(value):
    if value is None:
        return ''
    m = re.match(r'^"(.*)"$', value)
    return m.group(1).replace('\\"', '"') if m else ''


# ---------------------------------------------------------------------------
# The written pages

class Page:
    def __init__(self, name, title, source, line):
        self.name = name          # "fields.htm"
        self.title = title
        self.source = source
        self.line = line
        self.blocks = []          # (kind, text, line)
        self.anchors = set()
        self.forms = []           # form class names to list
        self.group = ''


def fail(source, line, message):
    sys.stderr.write(f'{source}:{line}: {message}\n')
    sys.exit(1)


def slug(text):
    return re.sub(r'[^A-Za-z0-9_]+', '_', text).strip('_')


def read_sources(folder):
    pages = []
    groups = []
    for file in sorted(os.listdir(folder)):
        if not file.endswith('.help'):
            continue
        path = os.path.join(folder, file)
        group = ''
        page = None
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip('\n')
                if line.startswith('%'):
                    continue
                m = re.match(r'^group:\s*(.+)$', line)
                if m and page is None:
                    group = m.group(1).strip()
                    groups.append((file, group))
                    continue
                m = re.match(r'^=== (\S+\.htm)\s*:\s*(.+)$', line)
                if m:
                    page = Page(m.group(1), m.group(2).strip(), path, number)
                    page.group = group
                    pages.append(page)
                    continue
                if page is None:
                    if line.strip():
                        fail(path, number, 'text before the first page')
                    continue
                if line.startswith('@form '):
                    page.forms.extend(line[6:].split())
                    continue
                if line.startswith('@'):
                    page.blocks.append(('directive', line[1:].strip(), number))
                    continue
                m = re.match(r'^(#{2,3}) (.+?)(?:\s*\{#([A-Za-z0-9_]+)\})?$', line)
                if m:
                    anchor = m.group(3) or slug(m.group(2))
                    page.anchors.add(anchor)
                    page.blocks.append(('h' + str(len(m.group(1))), (m.group(2), anchor), number))
                    continue
                if line.startswith('- '):
                    page.blocks.append(('item', line[2:], number))
                    continue
                if line.startswith('  ') and page.blocks and page.blocks[-1][0] in ('item', 'para'):
                    kind, text, n = page.blocks[-1]
                    page.blocks[-1] = (kind, text + ' ' + line.strip(), n)
                    continue
                if not line.strip():
                    page.blocks.append(('break', '', number))
                    continue
                if page.blocks and page.blocks[-1][0] == 'para':
                    kind, text, n = page.blocks[-1]
                    page.blocks[-1] = (kind, text + ' ' + line.strip(), n)
                else:
                    page.blocks.append(('para', line.strip(), number))
    return pages, groups


# ---------------------------------------------------------------------------
# Writing HTML

LINK = re.compile(r'\[\[([^\]|]+)(?:\|([^\]]+))?\]\]')
STRONG = re.compile(r'\*\*(.+?)\*\*')
KEY = re.compile(r'`([^`]+)`')


def inline(text, page, pages_by_name, check):
    out = []
    pos = 0
    for m in LINK.finditer(text):
        out.append(format_plain(text[pos:m.start()]))
        target = m.group(1).strip()
        name, _, anchor = target.partition('#')
        if not name:
            name = page.name
        label = m.group(2)
        if name not in pages_by_name:
            check(f'link to a page that does not exist: {target}')
            other = None
        else:
            other = pages_by_name[name]
            if anchor and anchor not in other.anchors:
                check(f'link to an anchor that does not exist: {target}')
        if label is None:
            label = other.title if other else target
        href = (name if name != page.name else '') + ('#' + anchor if anchor else '')
        out.append(f'<a href="{html.escape(href)}">{format_plain(label)}</a>')
        pos = m.end()
    out.append(format_plain(text[pos:]))
    return ''.join(out)


def format_plain(text):
    text = html.escape(text, quote=False)
    text = STRONG.sub(r'<strong>\1</strong>', text)
    text = KEY.sub(r'<kbd>\1</kbd>', text)
    return text


def hint_html(text):
    """An extended hint: ^p new paragraph, ^b/^d bold on and off."""
    text = html.escape(text, quote=False)
    text = text.replace('^b', '<strong>').replace('^d', '</strong>')
    parts = [p.strip() for p in text.split('^p') if p.strip()]
    return ' '.join(parts)


CSS = """body { font-family: sans-serif; max-width: 46em; margin: 1.5em auto; padding: 0 1em; line-height: 1.45; color: #222; }
h1 { font-size: 1.6em; border-bottom: 1px solid #ccc; padding-bottom: .2em; }
h2 { font-size: 1.25em; margin-top: 1.6em; }
h3 { font-size: 1.05em; }
kbd { font-family: monospace; background: #f2f2f2; border: 1px solid #ccc; border-radius: 3px; padding: 0 .25em; }
table { border-collapse: collapse; margin: .6em 0; }
td, th { border: 1px solid #ddd; padding: .25em .5em; vertical-align: top; text-align: left; }
th { background: #f4f4f4; }
.nav { font-size: .9em; margin-bottom: 1em; }
.nav a { margin-right: 1em; }
.controls li { margin: .15em 0; }
"""


def page_html(title, body):
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{html.escape(title)} - Quillora Help</title>\n'
            '<link rel="stylesheet" href="help.css">\n</head>\n<body>\n'
            '<p class="nav"><a href="index.htm">Contents</a><a href="hotkeys.htm">Hot keys</a></p>\n'
            f'{body}</body>\n</html>\n')


def controls_html(form, sheet_filter=None):
    """The labelled controls of a dialog, page by page."""
    lines = []
    kinds = {'TCheckBox': 'check box', 'TRadioButton': 'option', 'TButton': 'button', 'TGroupBox': 'group',
             'TSpeedButton': 'button', 'TLabel': 'box'}

    def walk(c, out):
        caption = plain_caption(string_value(c.props.get('Caption')))
        if c.kind == 'TTabSheet':
            return
        if caption and c.kind in kinds and c.props.get('Visible') != 'False':
            if c.kind == 'TLabel' and (not c.props.get('FocusControl') or not caption[:1].isupper()):
                pass
            else:
                name = caption.rstrip(':').strip()
                if name and name not in ('OK', 'Cancel', 'Help') and name not in out:
                    out.append(name)
        for child in c.children:
            walk(child, out)

    def sheets(c, found):
        if c.kind == 'TTabSheet':
            found.append(c)
        for child in c.children:
            sheets(child, found)

    found = []
    sheets(form, found)
    if found:
        for sheet in found:
            out = []
            for child in sheet.children:
                walk(child, out)
            title = plain_caption(string_value(sheet.props.get('Caption')))
            if out:
                lines.append(f'<h3>The &ldquo;{html.escape(title)}&rdquo; page</h3>\n<ul class="controls">\n' +
                             ''.join(f'<li>{html.escape(o)}</li>\n' for o in out) + '</ul>\n')
        rest = []
        for child in form.children:
            if child.kind != 'TPageControl':
                walk(child, rest)
        if rest:
            lines.append('<h3>Below the pages</h3>\n<ul class="controls">\n' +
                         ''.join(f'<li>{html.escape(o)}</li>\n' for o in rest) + '</ul>\n')
    else:
        out = []
        walk(form, out)
        if out:
            lines.append('<ul class="controls">\n' + ''.join(f'<li>{html.escape(o)}</li>\n' for o in out) + '</ul>\n')
    return ''.join(lines)


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    source, data, out = sys.argv[1:]
    index = read_strtab(os.path.join(data, 'HELPINDEX', 'HELPINDEX.strtab'))
    names = read_strtab(os.path.join(data, 'COMMANDHINTS', 'COMMANDHINTS.strtab'))
    hints = read_strtab(os.path.join(data, 'COMMANDHINTS', 'COMMANDEXTHINTS.strtab'))
    hotkeys = read_hotkeys(os.path.join(data, 'HOTKEYTABLE', 'HOTKEYTABLE.hotkeys'))
    menu = read_menu(os.path.join(data, '_MENU', 'MAIN.menu'))
    forms = {}
    form_dir = os.path.join(data, 'FORM')
    for file in sorted(os.listdir(form_dir)):
        if file.endswith('.txt'):
            form = read_form(os.path.join(form_dir, file))
            if form is not None:
                forms[form.kind] = form

    pages, groups = read_sources(source)
    by_name = {}
    for p in pages:
        if p.name in by_name:
            fail(p.source, p.line, f'{p.name} is written twice')
        by_name[p.name] = p
    if 'index.htm' not in by_name:
        fail(source, 0, 'no start page (index.htm)')

    # Every page the help index names, with its anchor.
    for context, target in sorted(index.items()):
        name, _, anchor = target.partition('#')
        if name not in by_name:
            fail(os.path.join(data, 'HELPINDEX', 'HELPINDEX.strtab'), 0,
                 f'help context {context} names {target}, which has no page in {source}')
        if anchor and anchor not in by_name[name].anchors:
            fail(by_name[name].source, by_name[name].line, f'help context {context} names the anchor {target}')

    # The commands whose extended hint names a page.
    commands_of = {}
    for cmd, text in sorted(hints.items()):
        m = re.search(r'#(\d+)$', text)
        if not m:
            continue
        target = index.get(int(m.group(1)))
        if not target:
            continue
        commands_of.setdefault(target.partition('#')[0], []).append((cmd, text[:m.start()]))

    # The dialogs whose help id names a page.
    forms_of = {}
    for cls, form in forms.items():
        hid = form.props.get('HelpId')
        if hid and int(hid) in index:
            forms_of.setdefault(index[int(hid)].partition('#')[0], []).append(cls)

    os.makedirs(out, exist_ok=True)
    written = set()
    for p in pages:
        problems = []

        def check(message, p=p, problems=problems):
            problems.append(message)

        body = [f'<h1>{html.escape(p.title)}</h1>\n']
        list_open = False
        paragraphs = 0
        for kind, text, number in p.blocks:
            if kind != 'item' and list_open:
                body.append('</ul>\n')
                list_open = False
            if kind == 'para':
                body.append(f'<p>{inline(text, p, by_name, check)}</p>\n')
                paragraphs += 1
            elif kind == 'item':
                if not list_open:
                    body.append('<ul>\n')
                    list_open = True
                body.append(f'<li>{inline(text, p, by_name, check)}</li>\n')
            elif kind in ('h2', 'h3'):
                heading, anchor = text
                body.append(f'<{kind} id="{anchor}">{inline(heading, p, by_name, check)}</{kind}>\n')
            elif kind == 'directive':
                body.append(directive(text, p, names, hints, hotkeys, menu, by_name, groups, pages, check))
        if list_open:
            body.append('</ul>\n')
        # The commands of the page, from the program's own names, menus, keys and hints.
        cmds = commands_of.get(p.name, [])
        if cmds:
            body.append('<h2 id="commands">Commands</h2>\n<table>\n<tr><th>Command</th><th>Where</th><th>What it does</th></tr>\n')
            for cmd, text in cmds:
                where = []
                if cmd in menu:
                    where.append(html.escape(menu[cmd]))
                for k in hotkeys.get(cmd, []):
                    where.append(f'<kbd>{html.escape(k)}</kbd>')
                body.append(f'<tr><td>{html.escape(names.get(cmd, ""))}</td><td>{"<br>".join(where)}</td>'
                            f'<td>{hint_html(text)}</td></tr>\n')
            body.append('</table>\n')
        shown = list(dict.fromkeys(p.forms + forms_of.get(p.name, [])))
        for cls in shown:
            form = forms.get(cls)
            if form is None:
                problems.append(f'no dialog {cls}')
                continue
            caption = plain_caption(string_value(form.props.get('Caption')))
            listed = controls_html(form)
            if listed:
                body.append(f'<h2 id="{cls}">In the &ldquo;{html.escape(caption)}&rdquo; window</h2>\n{listed}')
        if paragraphs == 0:
            problems.append('a page needs at least one paragraph of text')
        if problems:
            fail(p.source, p.line, f'{p.name}: ' + '; '.join(problems))
        with open(os.path.join(out, p.name), 'w', encoding='utf-8') as f:
            f.write(page_html(p.title, ''.join(body)))
        written.add(p.name)
    with open(os.path.join(out, 'help.css'), 'w', encoding='utf-8') as f:
        f.write(CSS)
    # Pages left from an older build would be found by links that no longer
    # exist: remove them.
    for file in os.listdir(out):
        if file.endswith('.htm') and file not in written:
            os.remove(os.path.join(out, file))
    return 0


def directive(text, page, names, hints, hotkeys, menu, by_name, groups, pages, check):
    word, _, rest = text.partition(' ')
    if word == 'contents':
        # The pages of every group, in the order of the source files.
        parts = []
        for file, group in groups:
            members = [p for p in pages if p.group == group and p.name != 'index.htm']
            if not members:
                continue
            parts.append(f'<h2>{html.escape(group)}</h2>\n<ul>\n')
            for p in members:
                parts.append(f'<li><a href="{p.name}">{html.escape(p.title)}</a></li>\n')
            parts.append('</ul>\n')
        return ''.join(parts)
    if word == 'keys':
        # Hot keys of commands in the given id ranges ("100-999 1200-1300"), or all.
        ranges = []
        for r in rest.split():
            lo, _, hi = r.partition('-')
            ranges.append((int(lo), int(hi or lo)))
        rows = []
        for cmd in sorted(hotkeys):
            if ranges and not any(lo <= cmd <= hi for lo, hi in ranges):
                continue
            name = names.get(cmd)
            if not name:
                continue
            keys = ', '.join(f'<kbd>{html.escape(k)}</kbd>' for k in hotkeys[cmd])
            rows.append(f'<tr><td>{keys}</td><td>{html.escape(name)}</td></tr>\n')
        if not rows:
            check(f'@keys {rest} lists nothing')
        return '<table>\n<tr><th>Keys</th><th>Command</th></tr>\n' + ''.join(rows) + '</table>\n'
    check(f'unknown directive @{word}')
    return ''


if __name__ == '__main__':
    sys.exit(main())
