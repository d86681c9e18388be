#!/usr/bin/env python3
"""Generates the text accessor's members from the English catalogue.

Inputs: the English catalogue (key -> text or template) and the argument
manifest (key -> ["name:type" or "name:type=value", ...]).
Outputs, into the output folder:
  app_localizations_members.inc  members of AppLocalizations (one per key)
  qml_texts.h                    the QObject that exposes every text to QML
  app_localizations_probe.inc    a table of every member, for tests
"""
import json
import re
import sys
from pathlib import Path

CPP_RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
default delete do double dynamic_cast else enum explicit export extern false float for friend goto if import
inline int long module mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
public register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union unsigned using virtual void
volatile wchar_t while xor xor_eq emit signals slots foreach forever final override
lookup load current fmt revision languageChanged
""".split())


def member_name(key):
    """The C++ (and QML) name of a key's member; reserved words get a trailing underscore."""
    return key + '_' if key in CPP_RESERVED else key


def cpp_string(text):
    """A C++ UTF-16 literal body for text (ASCII only, everything else escaped)."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '?':
            out.append('\\?')  # no trigraphs
        elif 0x20 <= code < 0x7f:
            out.append(ch)
        elif code <= 0xffff:
            out.append('\\u%04x' % code)
        else:
            out.append('\\U%08x' % code)
    return ''.join(out)


def literal(text):
    return 'QStringLiteral("%s")' % cpp_string(text)


class Param:
    def __init__(self, declaration):
        m = re.fullmatch(r'(\w+):(string|int)(?:=(.*))?', declaration)
        if not m:
            raise SystemExit('bad parameter declaration: ' + declaration)
        self.name, self.kind, self.supplied = m.group(1), m.group(2), m.group(3)

    @property
    def cpp_type(self):
        return 'int' if self.kind == 'int' else 'const QString &'

    @property
    def var(self):
        return self.name + '_' if self.name in CPP_RESERVED else self.name

    def value_expr(self):
        """The argument as it enters the member: a parameter or the supplied value."""
        if self.supplied is None:
            return self.var
        return self.supplied if self.kind == 'int' else literal(self.supplied)

    def text_expr(self):
        value = self.value_expr()
        return 'QString::number(%s)' % value if self.kind == 'int' else value


def split_template(template, params):
    """[(is_param, text)] pieces of a template whose placeholders are {name}."""
    names = {p.name: p for p in params}
    pieces, pos = [], 0
    for m in re.finditer(r'\{(\w+)\}', template):
        if m.group(1) not in names:
            continue
        if m.start() > pos:
            pieces.append((False, template[pos:m.start()]))
        pieces.append((True, names[m.group(1)]))
        pos = m.end()
    if pos < len(template):
        pieces.append((False, template[pos:]))
    return pieces


def template_expr(key, text, params):
    """The C++ expression that joins a template's pieces."""
    pieces = split_template(text, params)
    used = [p.name for is_param, p in pieces if is_param]
    if sorted(used) != sorted(p.name for p in params):
        raise SystemExit('template of %s must use each parameter once' % key)
    expr = ' + '.join(p.text_expr() if is_param else literal(p) for is_param, p in pieces) or 'QString()'
    if len(pieces) == 1 and pieces[0][0]:
        expr = 'QString(%s)' % expr
    return expr


def main():
    en_path, manifest_path, out_dir = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    english = json.loads(en_path.read_text(encoding='utf-8'))
    manifest = json.loads(manifest_path.read_text(encoding='utf-8'))
    arguments = manifest.get('arguments', {})
    without_member = set(manifest.get('withoutMember', []))
    for key in arguments:
        if key not in english:
            raise SystemExit('argument message without English text: ' + key)

    members, qml_props, qml_methods, probes = [], [], [], []
    for key in sorted(english):
        if key in without_member:
            continue
        name = member_name(key)
        text = english[key]
        if key not in arguments:
            members.append('    QString %s() const { return lookup(%s, %s); }'
                           % (name, literal(text), literal(key)))
            qml_props.append('    Q_PROPERTY(QString %s READ %s NOTIFY languageChanged)' % (name, name))
            qml_methods.append('    QString %s() const { return appLocalizations().%s(); }' % (name, name))
            probes.append('    {%s, {}, [](const AppLocalizations &a, const MessageArgs &) { return a.%s(); }},'
                          % (literal(key), name))
            continue
        params = [Param(d) for d in arguments[key]]
        free = [p for p in params if p.supplied is None]
        english_expr = template_expr(key, text if isinstance(text, str) else text['other'], params)
        if isinstance(text, dict) and 'one' in text:
            # The English default before any catalogue is loaded: "1 hour ago", "2 hours ago".
            counts = [p for p in params if p.kind == 'int']
            if not counts:
                raise SystemExit('plural message %s without a number' % key)
            english_expr = '(%s == 1 ? %s : %s)' % (counts[0].value_expr(), template_expr(key, text['one'], params),
                                                   english_expr)
        signature = ', '.join('%s %s' % (p.cpp_type, p.var) for p in free)
        arg_list = ', '.join('MessageArg(%s)' % p.value_expr() for p in params)
        members.append('    QString %s(%s) const { return lookup(%s, %s, MessageArgs{%s}); }'
                       % (name, signature, english_expr, literal(key), arg_list))
        call_args = ', '.join('%s %s' % ('int' if p.kind == 'int' else 'const QString &', p.var) for p in free)
        qml_methods.append('    Q_INVOKABLE QString %s(%s) const { return appLocalizations().%s(%s); }'
                           % (name, call_args, name, ', '.join(p.var for p in free)))
        probe_call = ', '.join('args.at(%d).%s' % (i, 'number()' if p.kind == 'int' else 'text()')
                               for i, p in enumerate(free))
        param_list = ', '.join('{%s, %s}' % (literal(p.name), 'true' if p.kind == 'int' else 'false') for p in free)
        probes.append('    {%s, {%s}, [](const AppLocalizations &a, const MessageArgs &args) { return a.%s(%s); }},'
                      % (literal(key), param_list, name, probe_call))

    out_dir.mkdir(parents=True, exist_ok=True)
    header = '// Generated by gen_accessor.py from the English catalogue; do not edit.\n'
    write(out_dir / 'app_localizations_members.inc', header + '\n'.join(members) + '\n')
    write(out_dir / 'app_localizations_probe.inc', header + '\n'.join(probes) + '\n')
    qml = [header,
           '#pragma once',
           '',
           '#include "l10n/l10n.h"',
           '',
           '#include <QObject>',
           '#include <QString>',
           '',
           '// Every text of the accessor as a QML property that changes with the language.',
           '// Messages with arguments are methods of the "fmt" property, so a binding that',
           '// calls them (L10n.fmt.minutesAgo(3)) is evaluated again after a switch.',
           'class QmlTexts : public QObject {',
           '    Q_OBJECT',
           '    Q_PROPERTY(QmlTexts *fmt READ fmt NOTIFY languageChanged)',
           '    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY languageChanged)',
           *qml_props,
           'public:',
           '    explicit QmlTexts(QObject *parent = nullptr);',
           '    QmlTexts *fmt() { return this; }',
           '    QString currentLanguage() const;',
           *qml_methods,
           'signals:',
           '    void languageChanged();',
           '};',
           '']
    write(out_dir / 'qml_texts.h', '\n'.join(qml))


def write(path, text):
    # Leave an unchanged file alone so that nothing rebuilds needlessly.
    if path.exists() and path.read_text(encoding='utf-8') == text:
        return
    path.write_text(text, encoding='utf-8')


if __name__ == '__main__':
    main()
