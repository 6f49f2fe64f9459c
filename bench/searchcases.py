# The eight searches of the result list on a benchmark catalogue, shared by bench/run-search and
# bench/run-pairs: each a dravok-find command line, every one with rows.
import os, subprocess


def catalogue_sizes():
    """The catalogue sizes to measure: BENCH_SIZES (e.g. "1000000 3000000"), else 100k and 1M."""
    return [int(n) for n in os.environ.get("BENCH_SIZES", "100000 1000000").split()]


def catalogue_folder(data, parts):
    """The benchmark catalogue of that many parts in BENCH_DATA: cat100k, cat1m, cat3m ..."""
    if parts % 1000000 == 0:
        return os.path.join(data, f"cat{parts // 1000000}m")
    if parts % 1000 == 0:
        return os.path.join(data, f"cat{parts // 1000}k")
    return os.path.join(data, f"cat{parts}")


def sql(db, text):
    out = subprocess.run(["sqlite3", "-readonly", "-separator", "\t", db, text], check=True,
                         capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def cases(folder, db):
    """The eight searches on vendor 1, every one with rows."""
    base = ["--catalog", folder, "--lang", "en", "--vendor", "1"]
    group = base + ["--group", "1"]  # CV joints, by car tables
    mark, model = sql(db, "SELECT pc.Mark, pc.Model FROM PartCompat pc JOIN [Part] p ON "
                          "(p.Part_ID = pc.Part) JOIN OptionsJoint oj ON (oj.[Part] = p.Part_ID) "
                          "WHERE p.Vendor = 1 AND pc.[Group] = 1 AND pc.Model IS NOT NULL "
                          "GROUP BY 1, 2 ORDER BY count(*) DESC LIMIT 1")[0]
    # A part the CV joint search lists: it has joint options, an OEM list and a car row.
    code, name, oem, jtype, ja = sql(
        db, "SELECT p.Code, p.LookupName, ol.OEMList, oj.[Type], oj.A FROM [Part] p "
            "JOIN OEMRelated ol ON (ol.[Part] = p.Part_ID) JOIN OptionsJoint oj ON "
            "(oj.[Part] = p.Part_ID) JOIN PartCompat pc ON (pc.Part = p.Part_ID) WHERE "
            "p.Vendor = 1 AND pc.[Group] = 1 AND ol.OEMList <> '' AND oj.A > 0 "
            "ORDER BY p.Part_ID LIMIT 1 OFFSET 100")[0]
    word = max(name.split(), key=len)
    btype, ba = sql(db, "SELECT ob.[Type], ob.A FROM OptionsBearing ob JOIN [Part] p ON "
                        "(p.Part_ID = ob.[Part]) JOIN TextCompat tc ON (tc.[Part] = p.Part_ID) "
                        "WHERE p.Vendor = 1 AND tc.[Group] = 4 AND ob.A > 0 "
                        "ORDER BY p.Part_ID LIMIT 1 OFFSET 10")[0]
    return [
        ("large", "vendor + group", group),
        ("large", "vendor + all groups", base + ["--group", "0"]),
        ("large", "vendor + group + mark + model", group + ["--mark", mark, "--model", model]),
        ("small", "code word " + code, group + ["--code", code]),
        ("small", "name word " + word, group + ["--name", word]),
        ("small", "OEM number " + oem.split(", ")[0], group + ["--oem", oem.split(", ")[0]]),
        ("small", f"CV joint type {jtype} A={int(float(ja))}",
         group + ["--cvjoint", f"{jtype}:{int(float(ja))}"]),
        ("small", f"bearing type {btype} A={ba}", base + ["--group", "4", "--bearing", f"{btype}:{ba}"]),
    ]
