#!/usr/bin/env python3
# Lists the functions of the product's sources that run longer than a limit (120 lines unless
# told), longest first, and their number.
#   scripts/function-lengths.py [--limit N] [folder ...]   (the product folders by default)
#
# How it counts: comments, string and character literals and preprocessor lines are blanked
# out, then the braces are followed. A brace at the level of a file, namespace, class, struct,
# union or extern block opens a function's body when the text before it (back to the previous
# ";", "{" or "}") holds a parenthesis and no top-level "=" (an initialiser); a constructor's
# member initialisers in braces ("m_a{1}") are stepped over. Any other brace at that level (an
# enum, an initialiser, a lambda kept in a variable) is stepped over whole. A function runs
# from the line of its name (a leading all-capitals macro call and access labels left out) to
# its closing brace, both counted; what it holds (lambdas, local classes) counts as its own.
import os
import re
import sys

PRODUCT = ["platform", "engine", "korvo", "korvorep", "korvolib", "krepRun", "browser"]
CONTAINERS = re.compile(r"^(template\s*<.*>\s*)?(namespace\b|class\b|struct\b|union\b|extern\s*\"C\")", re.S)


def blank(text):
    """The text with comments, literals and preprocessor lines made blanks (newlines kept)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def top_level(header, wanted):
    """Whether a character of `wanted` stands in the header outside parentheses and angle-free."""
    depth = 0
    for k, c in enumerate(header):
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif depth == 0 and c in wanted:
            if c == "=" and (header[k - 1:k] in ("=", "!", "<", ">") or header[k + 1:k + 2] == "="):
                continue
            if c == "=" and re.search(r"operator\s*\S*$", header[:k]):
                continue
            return True
    return False


def function_name_offset(header):
    """Where the function's own text starts in its header (macros and labels before it left out)."""
    offset = 0
    while True:
        rest = header[offset:]
        stripped = len(rest) - len(rest.lstrip())
        rest = rest.lstrip()
        label = re.match(r"(public|private|protected)\s*:(?!:)", rest)
        if label:
            offset += stripped + label.end()
            continue
        macro = re.match(r"[A-Z][A-Z0-9_]*\s*\(", rest)
        if macro:
            depth, k = 0, macro.end() - 1
            while k < len(rest):
                depth += {"(": 1, ")": -1}.get(rest[k], 0)
                k += 1
                if depth == 0:
                    break
            after = rest[k:]
            # A macro call standing alone on its lines, with a function after it.
            if "\n" in after[: len(after) - len(after.lstrip())] and after.strip():
                offset += stripped + k
                continue
        return offset + stripped


def functions(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank(f.read())
    found = []
    i, n = 0, len(text)
    header_start = 0

    def skip_block(k):
        depth = 0
        while k < n:
            if text[k] == "{":
                depth += 1
            elif text[k] == "}":
                depth -= 1
                if depth == 0:
                    return k + 1
            k += 1
        return n

    while i < n:
        c = text[i]
        if c in ";}":
            header_start = i + 1
            i += 1
            continue
        if c != "{":
            i += 1
            continue
        header = text[header_start:i]
        compact = " ".join(header[function_name_offset(header):].split())
        if CONTAINERS.match(compact) and "(" not in compact.split("{")[0].split(":")[0]:
            # A container: its members are read as this level.
            header_start = i + 1
            i += 1
            continue
        if "(" in header and not top_level(header, "="):
            # A constructor's member initialisers in braces come before the body.
            body = i
            k = i
            while k < n and text[k] == "{" and re.search(r"[A-Za-z0-9_>]\s*$", text[header_start:k]) and \
                    re.search(r"\)\s*[^;{}]*:(?!:)[^;{}]*$", text[header_start:k]) and \
                    not re.search(r"\)\s*(const|override|final|noexcept|mutable|\s)*$", text[header_start:k]):
                k = skip_block(k)
                while k < n and text[k] != "{":
                    k += 1
                body = k
            end = skip_block(body)
            start = header_start + function_name_offset(header)
            first = text.count("\n", 0, start) + 1
            last = text.count("\n", 0, end - 1) + 1
            name_match = re.search(r"([~A-Za-z_][A-Za-z0-9_:~<>]*(?:operator\s*[^\s(]+)?)\s*\(", text[start:body])
            name = name_match.group(1) if name_match else "?"
            found.append((last - first + 1, path, first, name))
            i = end
            header_start = end
            continue
        i = skip_block(i)
        header_start = i
    return found


def main(argv):
    limit = 120
    folders = []
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--limit":
            limit = int(args.pop(0))
        else:
            folders.append(arg)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.chdir(root)
    folders = folders or PRODUCT
    every = []
    for folder in folders:
        for base, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    every.extend(functions(os.path.join(base, name)))
    long = sorted((f for f in every if f[0] > limit), key=lambda f: (-f[0], f[1], f[2]))
    for length, path, line, name in long:
        print(f"{length:5d}  {path}:{line}  {name}")
    print(f"{len(long)} functions over {limit} lines (of {len(every)})")


if __name__ == "__main__":
    main(sys.argv[1:])
