#!/usr/bin/env python3
"""The table of scripts/test-crash from the scenarios' JSON lines (stdin).

    table.py             the table, Markdown, one row per scenario and reader
    table.py --verdict   one line for one scenario: ok, FAIL and why, or
                         known: states within the operation that break
                         the rules where the scenario names a limit no
                         save can pass (shown, not failed)
"""

import json
import sys

COLUMNS = ("OLD", "NEW", "absent", "empty", "missing", "torn", "unmountable", "temps")


def verdict(result):
    if "error" in result:
        return f"FAIL  {result['name']}: {result['error']}"
    v = result.get("violations", [])
    state = f"{result['states']} states, at success {result['success']['kernel']} / {result['success']['strict']}"
    if v:
        return f"FAIL  {result['name']}: {state}; {len(v)} violations, first: {v[0][:300]}"
    known = result.get("known", [])
    if known:
        return f"known {result['name']}: {state}; {len(known)} states at the limit ({result['limit']}), " \
               f"first: {known[0][:300]}"
    return f"ok    {result['name']}: {state}"


def table(results):
    head = ["scenario", "reader", "states"] + list(COLUMNS) + ["lost clusters", "repair", "at success",
                                                              "violations"]
    rows = []
    for r in results:
        if "error" in r:
            rows.append([r["name"], "-", "-"] + ["-"] * len(COLUMNS) + ["-", "-", "-", "error: " + r["error"]])
            continue
        for reader in ("kernel", "strict"):
            c = r["counts"][reader]
            lost = f"{r['lost_states']} states, max {r['lost_max']}" if r["lost_states"] else "0"
            rows.append([r["name"] if reader == "kernel" else "", reader,
                         str(r["states"]) if reader == "kernel" else ""] +
                        [str(c[k]) for k in COLUMNS] +
                        [lost if reader == "kernel" else "", str(r["repair"]) if reader == "kernel" else "",
                         r["success"][reader],
                         (str(len(r["violations"])) + (f" ({len(r['known'])} known)" if r.get("known") else ""))
                         if reader == "kernel" else ""])
    widths = [max(len(head[i]), *(len(row[i]) for row in rows)) if rows else len(head[i]) for i in range(len(head))]
    out = ["| " + " | ".join(h.ljust(w) for h, w in zip(head, widths)) + " |",
           "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += ["| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |" for row in rows]
    return "\n".join(out)


def main():
    results = [json.loads(line) for line in sys.stdin if line.strip()]
    if sys.argv[1:] == ["--verdict"]:
        print(verdict(results[0]))
    else:
        print(table(results))
        print("\nCounts are slot readings (a state of a scenario with three slots counts three times); "
              "'at success' is what each slot reads in the state the medium surely holds when the "
              "operation returned (its last step).")


if __name__ == "__main__":
    main()
