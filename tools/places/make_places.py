#!/usr/bin/env python3
"""Builds the shipped place files dat/address.ini and dat/AddrFull.ini (GBK, CR LF).

    python3 tools/places/make_places.py REF_DIR OUT_DIR

REF_DIR holds the published place data (cn_divisions_adcode2016.csv, taiwan_districts_tgos.csv,
hk_macau.csv, province_table_map.csv); OUT_DIR is resources/dat. Needs the `opencc` command
(Debian package opencc) to write the Taiwan names in simplified characters.

Saved cases and settings keep list positions (the city number in address.ini, the four picker
positions in AddrFull.ini), so once shipped the files may only grow at the end of a list: when
OUT_DIR already holds them, every old key must keep its value as a prefix of the new one, and every
old key of address.ini must keep its position. The run stops otherwise.

Layout:
- address.ini, per province: each prefecture-level unit followed by its county-level cities, in
  code order; units the province administers directly stand on their own. The four municipalities
  list their districts and counties, Hong Kong its 18 districts, Macau its 7 parishes, Taiwan its
  22 counties and cities. Two-character names (忠县, 芒市, 东区 ...) go to the end of their section,
  because the free-text reader also tries a key less its last character.
- AddrFull.ini: city -> county -> town. A county without towns is a leaf with its own coordinates.
  Units a province administers directly (its 省直辖县级行政区划) become cities whose counties are
  their towns; a prefecture without counties (东莞市 ...) gets one leaf county of its own name.
  A town without a centre in the source takes its county's, else the mean of its sibling towns,
  else its city's, else its province's.
- Town names lose a closing 办事处 (东华门街道办事处 -> 东华门街道).
- Coordinates: whole minutes, rounded to the nearer minute.
"""
import collections
import csv
import os
import subprocess
import sys

SEP_CHARS = set('-*#=\r\n')

# Five municipalities/SARs whose city level the birthplace picker leaves out of the full name.
MUNICIPALITY_CODES = {'110000000000', '120000000000', '310000000000', '500000000000'}


def read_csv(path):
    with open(path, encoding='utf-8') as f:
        lines = [l for l in f if not l.startswith('#')]
    rows = list(csv.reader(lines))
    return rows[0], rows[1:]


def deg_min(value):
    """Decimal degrees -> (degrees, minutes), rounded to the nearer minute (positive values only)."""
    assert value >= 0, value
    total = int(round(value * 60))
    return total // 60, total % 60


def coord_text(lon, lat):
    lo = deg_min(lon)
    la = deg_min(lat)
    return '%d:%d*%d:%d' % (lo[0], lo[1], la[0], la[1])


def check_name(name):
    if not name or any(c in SEP_CHARS for c in name) or name[0] in '[;' or name != name.strip():
        raise SystemExit('unusable place name: %r' % name)
    try:
        name.encode('gbk')
    except UnicodeEncodeError:
        return False
    return True


def t2s(names):
    """Traditional -> simplified through opencc, one name a line."""
    out = subprocess.run(['opencc', '-c', 't2s.json'], input='\n'.join(names) + '\n',
                         capture_output=True, text=True, check=True).stdout
    result = out.split('\n')[:len(names)]
    assert len(result) == len(names)
    return result


def mean(points):
    points = [p for p in points if p]
    if not points:
        return None
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))


class Place:
    def __init__(self, name, coord=None):
        self.name = name
        self.coord = coord          # (lon, lat) or None
        self.children = []


def town_name(name):
    """东华门街道办事处 -> 东华门街道: the place, not its office."""
    return name[:-3] if name.endswith('办事处') and len(name) > 5 else name


def build_mainland(ref_dir, dropped):
    _, rows = read_csv(os.path.join(ref_dir, 'cn_divisions_adcode2016.csv'))
    kids = collections.defaultdict(list)
    for r in rows:
        kids[r[1]].append(r)
    for v in kids.values():
        v.sort(key=lambda r: r[0])

    def coord(r):
        return (float(r[8]), float(r[9])) if r[8] else None

    def towns_of(r):
        out = []
        for t in kids[r[0]]:
            if not check_name(t[3]):
                dropped.append('%s %s' % (t[0], t[3]))
                continue
            out.append(Place(town_name(t[3]), coord(t)))
        return out

    provinces = {}
    for p in (r for r in rows if r[2] == '1'):
        prov = Place(p[3], coord(p))
        prov.code = p[0]
        for c in kids[p[0]]:
            if c[10] == 't' and c[3].endswith('直辖县级行政区划'):
                # Units the province administers itself: each becomes a city of its own.
                for u in kids[c[0]]:
                    city = Place(u[3], coord(u))
                    city.code = u[0]
                    city.county_level_city = u[3].endswith('市')
                    towns = towns_of(u)
                    city.children = towns if towns else [Place(u[3], coord(u))]
                    prov.children.append(city)
                continue
            city = Place(c[3], coord(c))
            city.code = c[0]
            city.county_level_city = False
            city.county_cities = []
            for k in kids[c[0]]:
                towns = towns_of(k)
                if k[10] == 't' and not towns:
                    continue  # 市辖区 placeholder
                county = Place(k[3], coord(k))
                county.code = k[0]
                county.children = towns
                city.children.append(county)
                if k[10] == 'f' and k[3].endswith('市') and p[0] not in MUNICIPALITY_CODES:
                    city.county_cities.append(county)
            if not city.children:
                city.children = [Place(c[3], coord(c))]  # no county level (东莞市 ...)
            prov.children.append(city)
        provinces[p[0]] = prov
    return provinces


def build_taiwan(ref_dir):
    _, rows = read_csv(os.path.join(ref_dir, 'taiwan_districts_tgos.csv'))
    # The source splits 南海諸島 oddly (city 南海諸, districts 島東沙/島南沙): uninhabited, left out.
    rows = [r for r in rows if r[0] != '南海諸']
    cities = collections.OrderedDict()
    for r in rows:
        cities.setdefault(r[0], []).append(r)
    names = list(cities)
    simple = dict(zip(names, t2s(names)))
    districts = [r[1] for r in rows]
    dsimple = dict(zip(districts, t2s(districts)))
    out = []
    for name, rs in cities.items():
        city = Place(simple[name])
        city.children = [Place(dsimple[r[1]], (float(r[3]), float(r[4]))) for r in rs]
        city.coord = mean([d.coord for d in city.children])
        out.append(city)
    return out


def build_sar(ref_dir, sar):
    _, rows = read_csv(os.path.join(ref_dir, 'hk_macau.csv'))
    areas = collections.OrderedDict()
    for r in rows:
        if r[0] == sar:
            areas.setdefault(r[1], []).append(Place(r[2], (float(r[3]), float(r[4]))))
    out = []
    for name, districts in areas.items():
        city = Place(name, districts[0].coord)
        city.children = districts
        out.append(city)
    return out


def fill_coords(prov):
    """Every leaf gets a coordinate: its own, else its parent's, else its siblings' mean, and up."""
    for city in prov.children:
        city_c = city.coord or mean([k.coord for k in city.children]) or prov.coord
        for county in city.children:
            if county.children:
                sib = mean([t.coord for t in county.children])
                for t in county.children:
                    if not t.coord:
                        t.coord = county.coord or sib or city_c
            elif not county.coord:
                county.coord = city_c
        if not city.coord:
            city.coord = city_c


def address_keys(prov, code):
    """(key, coordinate) pairs of address.ini for one province, in order."""
    keys = []
    if code in MUNICIPALITY_CODES:
        for city in prov.children:
            for county in city.children:
                keys.append((county.name, county.coord or mean([t.coord for t in county.children])))
    elif code in ('710000000000', '810000000000', '820000000000'):
        for city in prov.children:
            if code == '710000000000':
                keys.append((city.name, city.coord))
            else:
                for d in city.children:
                    keys.append((d.name.split('（')[0], d.coord))
    else:
        for city in prov.children:
            keys.append((city.name, city.coord or mean([k.coord for k in city.children])))
            for k in getattr(city, 'county_cities', []):
                keys.append((k.name, k.coord or mean([t.coord for t in k.children])))
    long_keys = [k for k in keys if len(k[0]) > 2]
    short_keys = [k for k in keys if len(k[0]) <= 2]
    seen = set()
    for k, c in keys:
        assert k not in seen, k
        assert c, k
        seen.add(k)
    return long_keys + short_keys


def entry(place):
    return '%s*%s#' % (place.name, coord_text(*place.coord))


def addrfull_keys(prov):
    keys = [('city', ''.join(c.name + '-' for c in prov.children))]
    for i, city in enumerate(prov.children):
        items = []
        for county in city.children:
            items.append((county.name if county.children else entry(county)) + '-')
        keys.append(('county%d' % i, ''.join(items)))
    for i, city in enumerate(prov.children):
        for j, county in enumerate(city.children):
            if county.children:
                keys.append(('town%d_%d' % (i, j), ''.join(entry(t) for t in county.children)))
    return keys


def render(sections):
    out = []
    for name, keys in sections:
        out.append('[%s]' % name)
        for k, v in keys:
            out.append('%s=%s' % (k, v))
        out.append('')
    return '\r\n'.join(out).encode('gbk')


def read_ini(path):
    """section -> list of (key, value); None when the file is missing."""
    if not os.path.exists(path):
        return None
    sections = collections.OrderedDict()
    cur = None
    for line in open(path, 'rb').read().decode('gbk').split('\r\n'):
        if line.startswith('['):
            cur = sections.setdefault(line[1:-1], [])
        elif '=' in line and cur is not None:
            k, v = line.split('=', 1)
            cur.append((k, v))
    return sections


def check_append_only(old, new, file_name, positions):
    if old is None:
        return
    for sec, keys in old.items():
        new_keys = new.get(sec, [])
        new_map = dict(new_keys)
        for pos, (k, v) in enumerate(keys):
            if k not in new_map or not new_map[k].startswith(v):
                raise SystemExit('%s [%s] %s: shipped value would change' % (file_name, sec, k))
            if positions and (pos >= len(new_keys) or new_keys[pos][0] != k):
                raise SystemExit('%s [%s] %s: shipped key would move' % (file_name, sec, k))


def main():
    ref_dir, out_dir = sys.argv[1], sys.argv[2]
    _, table = read_csv(os.path.join(ref_dir, 'province_table_map.csv'))
    dropped = []
    mainland = build_mainland(ref_dir, dropped)
    address, full = [], []
    for row in table:
        section, code = row[1], row[3]
        prov = mainland[code]
        prov.coord = (float(row[4]), float(row[5]))
        if code == '710000000000':
            prov.children = build_taiwan(ref_dir)
        elif code in ('810000000000', '820000000000'):
            prov.children = build_sar(ref_dir, row[2])
        fill_coords(prov)
        for city in prov.children:
            check_name(city.name)
            for county in city.children:
                assert check_name(county.name), county.name
        address.append((section, [(k, coord_text(*c)) for k, c in address_keys(prov, code)]))
        full.append((section, addrfull_keys(prov)))
        if not address[-1][1] or not prov.children:
            raise SystemExit('province without places: ' + section)

    a_path = os.path.join(out_dir, 'address.ini')
    f_path = os.path.join(out_dir, 'AddrFull.ini')
    check_append_only(read_ini(a_path), dict(address), 'address.ini', True)
    check_append_only(read_ini(f_path), dict(full), 'AddrFull.ini', False)
    with open(a_path, 'wb') as f:
        f.write(render(address))
    with open(f_path, 'wb') as f:
        f.write(render(full))

    n_keys = sum(len(k) for _, k in address)
    n_cities = sum(len(k[0][1].split('-')) - 1 for _, k in full)
    n_counties = sum(v.count('-') for _, k in full for kk, v in k if kk.startswith('county'))
    n_towns = sum(v.count('#') for _, k in full for kk, v in k if kk.startswith('town'))
    print('address.ini: %d keys; AddrFull.ini: %d cities, %d counties, %d towns' %
          (n_keys, n_cities, n_counties, n_towns))
    for d in dropped:
        print('left out (not GBK):', d)


if __name__ == '__main__':
    main()
