#!/usr/bin/python3
"""Writes a T-SQL seed with many parts and orders, for benchmarks of the lookup statements.

The output starts with demo.sql (logins, tables and the small demo rows) unless --no-demo is given,
then adds the generated rows with IDs above the demo ones. The same --seed gives the same file.

  gen_large.py -o large.sql                      # 100000 parts, 20000 orders
  gen_large.py --parts 5000 --orders 1000 -o small.sql
"""

import argparse
import pathlib
import random
import sys

ROWS_PER_INSERT = 1000  # SQL Server's limit for one VALUES list
FIRST_ID = 1001         # the demo rows stay below this

# Nouns with their grammatical gender, so that the adjective agrees: m(asculine), f, n(euter).
PART_NOUNS = [("Rám", "m"), ("Píst", "m"), ("Deska", "f"), ("Buben", "m"), ("Válec", "m"),
              ("Čep", "m"), ("Hřídel", "m"), ("Příruba", "f"), ("Konzola", "f"), ("Držák", "m"),
              ("Kryt", "m"), ("Pouzdro", "n"), ("Šnek", "m"), ("Víko", "n"), ("Žebro", "n"),
              ("Úchyt", "m"), ("Třmen", "m"), ("Kladka", "f"), ("Spojka", "f")]
HARD_ENDINGS = {"m": "ý", "f": "á", "n": "é"}
PART_ADJECTIVES = ["hnací", "napínací", "upínací", "hydraulick*", "svařovan*", "zesílen*",
                   "ložiskov*", "přední", "zadní", "boční", "horní", "spodní", "vodicí", "nosn*"]
MATERIALS = ["Plech", "Tyč", "Trubka", "Profil L", "Profil U", "Šroub", "Matice", "Podložka",
             "Kolík", "Těsnění"]
MATERIAL_SPECS = ["S235", "S355", "11 373", "ČSN 02 1103", "DIN 933", "DIN 934", "nerez A2", "Pz"]
PART_GROUPS = ["100", "110", "120", "130", "150"]
MATERIAL_GROUPS = ["200", "210", "220"]

ORDER_WORKS = ["Výroba", "Montáž", "Servis", "Oprava", "Revize", "Dodávka", "Údržba",
               "Modernizace", "Zkušební provoz", "Konstrukce", "Školení obsluhy", "Demontáž"]
ORDER_OBJECTS = ["lisu", "dopravníku", "jeřábu", "čerpadla", "kotle", "rozvaděče", "linky",
                 "svařovny", "lakovny", "kompresoru", "haly", "střechy", "vzduchotechniky"]
PLACES = ["Brno", "Žďár", "Kroměříž", "Hranice", "Třebíč", "Úpice", "Říčany", "Olomouc", "Jihlava",
          "Plzeň", "Ostrava", "České Budějovice", "Ústí nad Labem", "Hradec Králové"]
ORG_NUMBERS = [1001, 1002, 1003, 1004, 1005, 1006, 1007, 1010, 1011, 10, 2001]

PROJECT_EVERY = 40      # one order in 40 is a project
CHILD_SHARE = 0.6       # share of ordinary orders that belong to a project


def nstr(text):
    return "N'" + text.replace("'", "''") + "'"


def sql_value(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return nstr(value)
    return str(int(value))


def write_inserts(out, table, columns, rows):
    head = "INSERT INTO %s (%s) VALUES\n" % (table, ", ".join(columns))
    for start in range(0, len(rows), ROWS_PER_INSERT):
        chunk = rows[start:start + ROWS_PER_INSERT]
        out.write(head)
        out.write(",\n".join("  (" + ", ".join(sql_value(v) for v in row) + ")" for row in chunk))
        out.write("\nGO\n")


def make_parts(rng, count):
    rows = []
    for i in range(count):
        part_id = FIRST_ID + i
        if rng.random() < 0.7:
            noun, gender = rng.choice(PART_NOUNS)
            adjective = rng.choice(PART_ADJECTIVES).replace("*", HARD_ENDINGS[gender])
            name = "%s %s %s-%d" % (noun, adjective, rng.choice("ABCDKLMPSTZ"), rng.randint(10, 999))
            rows.append((part_id, rng.choice(PART_GROUPS), "D-%06d" % part_id, name, 1,
                         1 if rng.random() < 0.05 else 0))
        else:
            name = "%s %d×%d %s" % (rng.choice(MATERIALS), rng.randint(2, 60), rng.randint(5, 400),
                                    rng.choice(MATERIAL_SPECS))
            rows.append((part_id, rng.choice(MATERIAL_GROUPS), "M-%06d" % part_id, name, 0,
                         1 if rng.random() < 0.05 else 0))
    return rows


def make_orders(rng, count):
    rows = []
    projects = []
    for i in range(count):
        order_id = FIRST_ID + i
        place = rng.choice(PLACES)
        receiver = rng.choice(ORG_NUMBERS) if rng.random() < 0.85 else None
        if i % PROJECT_EVERY == 0:
            number = "PR-%05d" % order_id
            name = "Projekt %s %s" % (rng.choice(ORDER_OBJECTS), place)
            projects.append(number)
            rows.append((order_id, number, name, 1, 1 if rng.random() < 0.2 else 0, None, receiver))
        else:
            number = "Z%05d" % order_id
            name = "%s %s %s" % (rng.choice(ORDER_WORKS), rng.choice(ORDER_OBJECTS), place)
            parent = rng.choice(projects[-10:]) if projects and rng.random() < CHILD_SHARE else None
            rows.append((order_id, number, name, 0, 1 if rng.random() < 0.4 else 0, parent,
                         receiver))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-o", "--output", help="output file (default: standard output)")
    parser.add_argument("--parts", type=int, default=100000)
    parser.add_argument("--orders", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=20260302)
    parser.add_argument("--no-demo", action="store_true",
                        help="write only the generated rows (to run after demo.sql)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    parts = make_parts(rng, args.parts)
    orders = make_orders(rng, args.orders)

    out = open(args.output, "w", encoding="utf-8", newline="\n") if args.output else sys.stdout
    try:
        if not args.no_demo:
            demo = pathlib.Path(__file__).with_name("demo.sql").read_text(encoding="utf-8")
            out.write(demo.rstrip("\n") + "\n")
        out.write("-- Generated by gen_large.py --parts %d --orders %d --seed %d\n"
                  % (args.parts, args.orders, args.seed))
        write_inserts(out, "TabKmenZbozi", ["ID", "SkupZbo", "RegCis", "Nazev1", "Dilec", "Blokovano"],
                      parts)
        write_inserts(out, "TabZakazka", ["ID", "CisloZakazky", "Nazev", "JeProjekt", "Ukonceno",
                                          "NadrizenaZak", "Prijemce"], orders)
    finally:
        if out is not sys.stdout:
            out.close()


if __name__ == "__main__":
    main()
