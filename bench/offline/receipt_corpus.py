#!/usr/bin/python3
"""Receipt pictures with their ground truth, for measuring the offline reading.

Writes into OUTDIR one picture per receipt (JPEG, PNG or PDF) and truth.json, a list of
{"file", "receipt", "kind", "damage", and for a receipt "total", "date", "inn", "seller",
"number", "items": [{"name", "quantity", "price", "amount"}], "qr"}.

The receipts are drawn as cash registers print them: thermal paper of 58 or 80 mm at 203 dpi
(384 or 576 dots a line), a monospace or sans font, a name line and a "qty x price =sum" line
per item; then photographed or scanned with the damage a phone or a scanner gives them. Kinds:
grocery (20-40 lines), cafe with a discount, fuel, taxi app and e-mail screenshots (light and
dark), pharmacy, hotel invoices (a photo and a scanned PDF), parking; and pictures that are no
receipt (a memo with a total, a landscape, a letter). Everything comes from one seed, so a
corpus is made again byte for byte.

    receipt_corpus.py OUTDIR [--count 64] [--seed 28] [--large FILE]

--large also writes a 24-megapixel photo of a receipt to FILE (stored 6000 x 4000 with EXIF
orientation 6, with a camera's grain), for the memory figure of the picture step.
"""

import argparse
import io
import json
import math
import os
import random
import subprocess
import warnings

from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageOps

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
             "/usr/share/fonts/truetype/liberation"]
MONO_FONTS = ["DejaVuSansMono.ttf", "LiberationMono-Regular.ttf", "DejaVuSansMono-Bold.ttf"]
SANS_FONTS = ["DejaVuSans.ttf", "LiberationSans-Regular.ttf"]


def font_path(name):
    for folder in FONT_DIRS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise SystemExit("font not found: " + name)


# ---- the receipt's content ----

def inn_check(digits, weights):
    return str(sum(int(d) * w for d, w in zip(digits, weights)) % 11 % 10)


def make_inn(rng, twelve):
    if twelve:
        d = str(rng.randint(10, 99)) + "".join(str(rng.randint(0, 9)) for _ in range(8))
        d += inn_check(d, [7, 2, 4, 10, 3, 5, 9, 4, 6, 8])
        d += inn_check(d, [3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8])
        return d
    d = str(rng.randint(10, 99)) + "".join(str(rng.randint(0, 9)) for _ in range(7))
    return d + inn_check(d, [2, 4, 10, 3, 5, 9, 4, 6, 8])


SELLERS = {
    "grocery": ['ООО "Агроторг"', 'АО "Тандер"', 'ООО "Лента"', 'ООО "Продукты у дома"',
                'ИП Смирнова Ольга Викторовна', 'ООО "Северный двор"'],
    "cafe": ['ООО "Кофейня на Садовой"', 'ИП Ахмедов Рустам Ильдарович', 'ООО "Шоколадница"'],
    "fuel": ['ООО "Северная АЗС"', 'ПАО "Татнефть-АЗС"', 'ООО "Лукойл-Северо-Западнефтепродукт"'],
    "taxi": ['ООО "Яндекс.Такси"', 'ООО "Ситимобил"'],
    "email": ['ООО "Интернет Решения"', 'ООО "Вайлдберриз"', 'АО "Почта России"'],
    "pharmacy": ['ООО "Аптека Невис"', 'АО "Ригла"', 'ООО "Здоровье"'],
    "hotel": ['ООО "Гостиница Заря"', 'АО "Отель Космос"', 'ИП Кузнецов Андрей Петрович'],
    "parking": ['ГБУ "Автомобильные дороги"', 'МУП "Городские парковки"',
                'ГКУ "Организатор перевозок"', 'АНО "Парковое хозяйство"'],
}
GOODS = {
    "grocery": [("Хлеб Бородинский", 1, 2, 45, 69), ("Молоко 3,2% 1 л", 1, 3, 79, 99),
                ("Сыр Российский", 0.2, 0.6, 600, 900), ("Яблоки Гренни", 0.5, 2.0, 120, 190),
                ("Кефир 1% 900 г", 1, 2, 69, 89), ("Масло сливочное 82%", 1, 2, 159, 249),
                ("Яйцо куриное С1 10 шт", 1, 2, 99, 139), ("Сахар песок 1 кг", 1, 2, 69, 89),
                ("Гречка ядрица 900 г", 1, 2, 89, 129), ("Вода питьевая 1,5 л", 1, 6, 35, 59),
                ("Пакет майка", 1, 2, 5, 9), ("Огурцы грунтовые", 0.3, 1.5, 150, 250),
                ("Колбаса Докторская", 0.3, 0.8, 600, 800), ("Бананы", 0.8, 2.0, 99, 149),
                ("Чай черный 100 пак", 1, 1, 199, 349), ("Творог 5% 200 г", 1, 3, 89, 119)],
    "cafe": [("Капучино 300 мл", 1, 3, 180, 260), ("Круассан с миндалем", 1, 2, 150, 220),
             ("Суп дня", 1, 2, 250, 390), ("Салат Цезарь", 1, 2, 390, 520),
             ("Чизкейк", 1, 2, 290, 350), ("Лимонад домашний", 1, 2, 220, 300)],
    "pharmacy": [("Нурофен таб 200мг N10", 1, 2, 150, 260), ("Пластырь бактерицидный", 1, 3, 40, 90),
                 ("Аскорбиновая кислота", 1, 4, 30, 60), ("Терафлю пор N10", 1, 1, 450, 620),
                 ("Бинт стерильный 7х14", 1, 2, 50, 80)],
}


def money(x):
    return "%.2f" % x


def draw_items(rng, kind, count):
    items = []
    pool = GOODS[kind]
    for name, qlo, qhi, plo, phi in rng.sample(pool, min(count, len(pool))):
        if qlo == int(qlo) and qhi == int(qhi):
            quantity = rng.randint(int(qlo), int(qhi))
        else:
            quantity = round(rng.uniform(qlo, qhi), 3)
        price = round(rng.uniform(plo, phi), 0) + rng.choice([0, 0.5, 0.9, 0.99])
        amount = round(quantity * price + 1e-9, 2)
        items.append({"name": name, "quantity": quantity, "price": round(price, 2),
                      "amount": amount})
    return items


def random_date(rng):
    return rng.randint(2023, 2025), rng.randint(1, 12), rng.randint(1, 28), rng.randint(8, 22), \
        rng.randint(0, 59)


def fiscal_block(rng, truth, width, total, y, mo, d, hh, mm):
    fn = "99604403" + "".join(str(rng.randint(0, 9)) for _ in range(8))
    fd = str(rng.randint(1000, 99999))
    fp = str(rng.randint(10 ** 9, 4 * 10 ** 9))
    truth["number"] = fd
    lines = []
    stamp = "%02d.%02d.%04d %02d:%02d" % (d, mo, y, hh, mm)
    if rng.random() < 0.3:
        stamp = "%04d-%02d-%02dT%02d:%02d" % (y, mo, d, hh, mm)
    lines.append(stamp)
    lines.append(pair("ФН:", fn, width))
    lines.append(pair("ФД:", fd, width))
    lines.append(pair("ФП:", fp, width))
    lines.append(rng.choice(['ОФД: ООО "Такском"', 'ОФД: АО "ЭСК"', 'ОФД: ООО "Яндекс.ОФД"']))
    lines.append("ИНН ОФД: " + rng.choice(["7704211201", "7709364346", "7704358518"]))
    lines.append("Сайт ФНС: www.nalog.gov.ru")
    qr = "t=%04d%02d%02dT%02d%02d&s=%s&fn=%s&i=%s&fp=%s&n=1" % (y, mo, d, hh, mm, money(total),
                                                               fn, fd, fp)
    return lines, qr


def pair(left, right, width):
    gap = max(1, width - len(left) - len(right))
    return left + " " * gap + right


def item_lines(rng, item, width, style, ruble):
    q = item["quantity"]
    qtext = ("%.3f" % q) if q != int(q) else str(int(q))
    unit = "кг" if q != int(q) else "шт"
    sign = " ₽" if ruble else ""
    if style == 0:
        return [item["name"], pair("  %s %s x %s" % (qtext, unit, money(item["price"])),
                                   "=" + money(item["amount"]), width)]
    if style == 1:
        return [item["name"], pair("  %s x %s%s" % (qtext, money(item["price"]), sign),
                                   money(item["amount"]) + sign, width)]
    item["name"] = item["name"][:width - 12]  # the name as printed, cut to the paper's width
    return [pair(item["name"], "=" + money(item["amount"]), width),
            "  %s %s * %s" % (qtext, unit, money(item["price"]))]


def vat_lines(rng, total, width):
    vat = round(total * 20 / 120, 2)
    return [pair("в т.ч. НДС 20%", "=" + money(vat), width)], vat


def cash_receipt(rng, kind, width):
    truth = {"receipt": True, "kind": kind}
    seller = rng.choice(SELLERS[kind])
    inn = make_inn(rng, seller.startswith("ИП"))
    truth.update(seller=seller, inn=inn)
    lines = ["КАССОВЫЙ ЧЕК", seller, "ИНН " + inn, rng.choice([
        "г. Москва, ул. Тверская, д. 7", "г. Казань, пр. Победы, 14",
        "г. Санкт-Петербург, Невский пр., 28", "Место расчетов: магазин"]), "Приход"]
    y, mo, d, hh, mm = random_date(rng)
    truth["date"] = "%02d.%02d.%04d" % (d, mo, y)
    style = rng.randint(0, 2)
    ruble = kind in ("taxi", "email")
    if kind == "fuel":
        litres = round(rng.uniform(20, 50), 2)
        price = round(rng.uniform(48, 62), 2)
        amount = round(litres * price, 2)
        items = [{"name": rng.choice(["АИ-95-К5", "АИ-92-К5", "ДТ-Е-К5"]), "quantity": litres,
                  "price": price, "amount": amount}]
        lines += ["ТРК 3: " + items[0]["name"],
                  pair("  %.2f л x %s" % (litres, money(price)), "=" + money(amount), width)]
        items[0]["name"] = "ТРК 3: " + items[0]["name"]
    elif kind == "taxi":
        amount = float(rng.randint(250, 1500))
        items = [{"name": "Перевозка пассажиров и багажа", "quantity": 1, "price": amount,
                  "amount": amount}]
        lines += ["Перевозка пассажиров и багажа",
                  pair("1 x %s ₽" % money(amount), money(amount) + " ₽", width)]
    elif kind == "parking":
        hours = rng.randint(1, 5)
        price = float(rng.choice([40, 60, 80, 200]))
        items = [{"name": "Парковка", "quantity": hours, "price": price,
                  "amount": hours * price}]
        lines += ["Парковка", pair("  %d x %s" % (hours, money(price)),
                                   "=" + money(hours * price), width)]
    else:
        goods_kind = "grocery" if kind == "email" else kind
        count = {"grocery": rng.randint(8, 15), "cafe": rng.randint(2, 5)}.get(goods_kind, 3)
        items = draw_items(rng, goods_kind, count)
        for item in items:
            lines += item_lines(rng, item, width, style, ruble)
    subtotal = round(sum(i["amount"] for i in items), 2)
    total = subtotal
    if kind == "cafe" and rng.random() < 0.8:
        discount = round(subtotal * rng.choice([0.05, 0.1, 0.15]), 2)
        total = round(subtotal - discount, 2)
        lines += [pair("ПОДЫТОГ", "=" + money(subtotal), width),
                  pair("СКИДКА", "=" + money(discount), width)]
        # The reading gives the discount as a line of its own, so the items add up.
        items = items + [{"name": "Скидка", "quantity": 1, "price": -discount,
                          "amount": -discount}]
    lines.append(pair("ИТОГ", ("=" if not ruble else "") + money(total) + (" ₽" if ruble else ""),
                      width))
    vat, vat_amount = vat_lines(rng, total, width)
    lines += vat
    truth["vat_amount"] = vat_amount
    lines.append(pair(rng.choice(["БЕЗНАЛИЧНЫМИ", "НАЛИЧНЫМИ", "ЭЛЕКТРОННЫМИ"]),
                      "=" + money(total), width))
    lines.append("Кассир: " + rng.choice(["Иванова А.А.", "Петров С.В.", "Смена 12"]))
    fiscal, qr = fiscal_block(rng, truth, width, total, y, mo, d, hh, mm)
    lines += fiscal
    truth.update(total=total, items=items)
    return lines, truth, qr


def invoice(rng, width):
    truth = {"receipt": True, "kind": "hotel"}
    seller = rng.choice(SELLERS["hotel"])
    inn = make_inn(rng, seller.startswith("ИП"))
    y, mo, d, _, _ = random_date(rng)
    number = str(rng.randint(10, 999))
    nights = rng.randint(1, 5)
    price = float(rng.choice([2500, 3200, 4500, 5100]))
    items = [{"name": "Проживание", "quantity": nights, "price": price, "amount": nights * price}]
    if rng.random() < 0.5:
        items.append({"name": "Завтрак", "quantity": nights, "price": 450.0,
                      "amount": nights * 450.0})
    total = sum(i["amount"] for i in items)

    def rub(x):
        whole = "{:,}".format(int(x)).replace(",", " ")
        return whole + ",%02d" % round((x - int(x)) * 100)

    lines = [seller, "ИНН %s  КПП %s01001" % (inn, inn[:4]), "г. Сочи, ул. Морская, д. 3", "",
             "Счёт № %s от %02d.%02d.%04d" % (number, d, mo, y), "",
             "Услуга | Кол-во | Цена | Сумма"]
    for item in items:
        lines.append("%s | %d сут | %s | %s" % (item["name"], item["quantity"], rub(item["price"]),
                                                 rub(item["amount"])))
    lines += ["", "Итого к оплате: %s руб." % rub(total), "НДС не облагается", "",
              "Администратор ______ Белова"]
    truth.update(seller=seller, inn=inn, date="%02d.%02d.%04d" % (d, mo, y), number=number,
                 total=total, items=items, vat_amount=None)
    return lines, truth


def non_receipt(rng, which):
    if which == 0:
        return ["Служебная записка", "", "Прошу возместить расходы на", "канцелярские товары.",
                "Бумага, ручки, папки.", "", "Итого 1 250,00 руб.", "", "12.03.2024  Иванов И.И."]
    if which == 1:
        return ["Уважаемые коллеги!", "", "Напоминаем, что собрание", "состоится 15.04.2024",
                "в 10:00 в зале 3.", "Повестка: итоги квартала.", "", "С уважением, дирекция"]
    return None  # a landscape


# ---- drawing ----

def render_lines(lines, font_file, width_px, size, margin=16, dark=False):
    font = ImageFont.truetype(font_file, size)
    pitch = int(size * 1.25)
    height = margin * 2 + pitch * len(lines)
    paper, ink = ((32, 32, 36), (235, 235, 235)) if dark else ((255, 255, 255), (0, 0, 0))
    img = Image.new("RGB", (width_px + 2 * margin, height), paper)
    draw = ImageDraw.Draw(img)
    for n, line in enumerate(lines):
        draw.text((margin, margin + n * pitch), line, font=font, fill=ink)
    return img


def add_qr(img, text, scale):
    png = subprocess.run(["qrencode", "-o", "-", "-s", str(scale), "-m", "2", text],
                         check=True, capture_output=True).stdout
    code = Image.open(io.BytesIO(png)).convert("RGB")
    out = Image.new("RGB", (img.width, img.height + code.height + 20), img.getpixel((0, 0)))
    out.paste(img, (0, 0))
    out.paste(code, ((img.width - code.width) // 2, img.height + 10))
    return out


def faded(img, rng):
    # Thermal paper fading: the ink greys and the paper yellows.
    amount = rng.uniform(0.45, 0.65)
    return Image.blend(img, Image.new("RGB", img.size, (238, 232, 215)), amount)


def crumpled(img, rng):
    # A smooth warp: each corner of a coarse grid moved a little, the cells between them
    # stretched to follow, so lines bend without tearing.
    w, h = img.size
    step = 60
    cols, rows = w // step + 2, h // step + 2
    shift = [[(rng.uniform(-2.5, 2.5), rng.uniform(-2.5, 2.5)) for _ in range(cols)]
             for _ in range(rows)]
    grid = []
    for j in range(rows - 1):
        for i in range(cols - 1):
            x0, y0, x1, y1 = i * step, j * step, (i + 1) * step, (j + 1) * step
            if x0 >= w or y0 >= h:
                continue
            (ax, ay), (bx, by) = shift[j][i], shift[j + 1][i]
            (cx, cy), (dx, dy) = shift[j + 1][i + 1], shift[j][i + 1]
            grid.append(((x0, y0, min(x1, w), min(y1, h)),
                         (x0 + ax, y0 + ay, x0 + bx, y1 + by, x1 + cx, y1 + cy, x1 + dx,
                          y0 + dy)))
    out = img.transform(img.size, Image.MESH, grid, Image.BILINEAR, fillcolor=img.getpixel((0, 0)))
    # Creases: darker bands across the paper.
    shade = Image.new("L", img.size, 255)
    d = ImageDraw.Draw(shade)
    for _ in range(3):
        y = rng.randint(0, h)
        d.line([(0, y), (w, y + rng.randint(-30, 30))], fill=205, width=6)
    shade = shade.filter(ImageFilter.GaussianBlur(4))
    return Image.composite(out, Image.new("RGB", img.size, (0, 0, 0)), shade)


def photographed(paper, rng, damage, frame=(3000, 4000)):
    """The paper on a table in a phone's frame: scaled, turned, lit unevenly, blurred, noisy."""
    fw, fh = frame
    fill = rng.uniform(0.55, 0.85)
    scale = fill * fh / paper.height
    if paper.width * scale > fw * 0.9:
        scale = fw * 0.9 / paper.width
    paper = paper.resize((int(paper.width * scale), int(paper.height * scale)), Image.LANCZOS)
    angle = rng.uniform(1.5, 7.0) * rng.choice([-1, 1])
    damage.append("rotated %.1f" % angle)
    table = Image.new("RGB", (fw, fh), tuple(rng.randint(60, 120) for _ in range(3)))
    mask = Image.new("L", paper.size, 255)
    rot = paper.rotate(angle, resample=Image.BICUBIC, expand=True)
    rot_mask = mask.rotate(angle, resample=Image.BICUBIC, expand=True)
    table.paste(rot, ((fw - rot.width) // 2, (fh - rot.height) // 2), rot_mask)
    img = table
    if rng.random() < 0.5:
        damage.append("perspective")
        k = rng.uniform(0.02, 0.05) * fw
        quad = (rng.uniform(0, k), rng.uniform(0, k), rng.uniform(0, k), fh - rng.uniform(0, k),
                fw - rng.uniform(0, k), fh - rng.uniform(0, k), fw - rng.uniform(0, k),
                rng.uniform(0, k))
        img = img.transform((fw, fh), Image.QUAD, quad, Image.BICUBIC)
    # Uneven light: a gradient from a lamp at one side.
    damage.append("uneven light")
    light = Image.linear_gradient("L").resize((fw, fh)).rotate(rng.uniform(0, 360))
    light = light.point(lambda v: int(150 + v * 105 / 255))
    img = Image.composite(img, Image.new("RGB", img.size, (0, 0, 0)), light)
    blur = rng.uniform(0.6, 2.2) * fh / 4000
    damage.append("blur %.1f" % blur)
    img = img.filter(ImageFilter.GaussianBlur(blur))
    noise = Image.effect_noise((fw // 4, fh // 4), 12).resize((fw, fh))
    img = Image.blend(img, Image.merge("RGB", (noise, noise, noise)), 0.08)
    return img


def jpeg_bytes(img, quality, orientation=1):
    buf = io.BytesIO()
    exif = Image.Exif()
    if orientation != 1:
        exif[0x0112] = orientation
    img.save(buf, "JPEG", quality=quality, exif=exif.tobytes())
    return buf.getvalue()


def stored_sideways(img, rng, damage):
    """A photo kept sideways: either with the EXIF tag that turns it back, or without one."""
    choice = rng.random()
    if choice < 0.25:
        damage.append("EXIF 6")
        return img.transpose(Image.ROTATE_90), 6  # EXIF 6 is turned 90° clockwise to view
    if choice < 0.4:
        damage.append("EXIF 8")
        return img.transpose(Image.ROTATE_270), 8
    if choice < 0.55:
        damage.append("sideways without EXIF")
        return img.transpose(rng.choice([Image.ROTATE_90, Image.ROTATE_270])), 1
    return img, 1


def landscape(rng):
    w, h = 2000, 1500
    img = Image.linear_gradient("L").resize((w, h)).convert("RGB")
    img = ImageOps.colorize(img.convert("L"), (40, 90, 160), (230, 240, 255))
    d = ImageDraw.Draw(img)
    for _ in range(25):
        x, y = rng.randint(0, w), rng.randint(h // 2, h)
        r = rng.randint(40, 200)
        d.ellipse([x - r, y - r, x + r, y + r], fill=(rng.randint(20, 80), rng.randint(90, 160), 40))
    return img.filter(ImageFilter.GaussianBlur(3))


def make_one(rng, n, kind, out_dir):
    damage = []
    ext = "jpg"
    truth = {}
    qr = None
    if kind.startswith("not-"):
        which = int(kind[-1])
        lines = non_receipt(rng, which)
        if lines is None:
            img = landscape(rng)
        else:
            img = render_lines(lines, font_path(rng.choice(SANS_FONTS)), 900, 34)
            img = photographed(img, rng, damage, frame=(2000, 2600))
        data = jpeg_bytes(img, rng.randint(60, 90))
        truth = {"receipt": False, "kind": kind}
    elif kind in ("hotel-photo", "hotel-scan"):
        lines, truth = invoice(rng, 60)
        img = render_lines(lines, font_path(rng.choice(SANS_FONTS)), 1400, 30, margin=60)
        if kind == "hotel-scan":
            damage.append("scanned PDF")
            img = img.rotate(rng.uniform(-1.5, 1.5), resample=Image.BICUBIC, fillcolor="white")
            img = img.convert("L").filter(ImageFilter.GaussianBlur(0.7))
            buf = io.BytesIO()
            img.save(buf, "PDF", resolution=150)
            data, ext = buf.getvalue(), "pdf"
        else:
            img = photographed(img, rng, damage)
            data = jpeg_bytes(img, rng.randint(60, 90))
    else:
        screenshot = kind in ("taxi", "email")
        width_chars = rng.choice([32, 48])
        lines, truth, qr = cash_receipt(rng, kind, width_chars if not screenshot else 40)
        with_qr = rng.random() < 0.55
        if screenshot:
            dark = rng.random() < 0.5
            if dark:
                damage.append("dark mode")
            img = render_lines(lines, font_path(rng.choice(SANS_FONTS)), 1000, 30, 40, dark)
            if with_qr:
                img = add_qr(img, qr, 6)
            if rng.random() < 0.5:
                # A phone screenshot: narrow and tall, text small.
                img = img.resize((int(img.width * 0.6), int(img.height * 0.6)), Image.LANCZOS)
                damage.append("small screenshot")
            buf = io.BytesIO()
            img.save(buf, "PNG")
            data, ext = buf.getvalue(), "png"
        else:
            dots = 384 if width_chars == 32 else 576
            damage.append("%d mm" % (58 if dots == 384 else 80))
            mono = font_path(rng.choice(MONO_FONTS))
            img = render_lines(lines, mono, dots, int(dots / width_chars / 0.6), 12)
            if with_qr:
                img = add_qr(img, qr, 4)
            if rng.random() < 0.3:
                damage.append("thermal fading")
                img = faded(img, rng)
            if rng.random() < 0.3:
                damage.append("crumpled")
                img = crumpled(img, rng)
            frame = (3000, 4000) if rng.random() < 0.5 else (1536, 2048)
            if frame[0] == 3000:
                damage.append("12 MP")
            img = photographed(img, rng, damage, frame)
            img, orientation = stored_sideways(img, rng, damage)
            q = rng.randint(40, 90)
            damage.append("JPEG q%d" % q)
            data = jpeg_bytes(img, q, orientation)
        truth["qr"] = with_qr
    name = "%03d-%s.%s" % (n, kind, ext)
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
    truth.setdefault("qr", False)
    truth["file"] = name
    truth["damage"] = damage
    return truth


KINDS = (["grocery"] * 14 + ["cafe"] * 8 + ["fuel"] * 6 + ["taxi"] * 6 + ["email"] * 6 +
         ["pharmacy"] * 6 + ["hotel-photo"] * 3 + ["hotel-scan"] * 3 + ["parking"] * 6 +
         ["not-0", "not-1", "not-2", "not-0"])


def main():
    warnings.filterwarnings("ignore")  # qrencode's palette PNG, read as RGB
    parser = argparse.ArgumentParser()
    parser.add_argument("out_dir")
    parser.add_argument("--count", type=int, default=len(KINDS))
    parser.add_argument("--seed", type=int, default=28)
    parser.add_argument("--large")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    rng = random.Random(args.seed)
    kinds = [KINDS[i % len(KINDS)] for i in range(args.count)]
    truths = [make_one(rng, n, kind, args.out_dir) for n, kind in enumerate(kinds)]
    with open(os.path.join(args.out_dir, "truth.json"), "w", encoding="utf-8") as f:
        json.dump(truths, f, ensure_ascii=False, indent=1)
    if args.large:
        lines, _, qr = cash_receipt(rng, "grocery", 48)
        img = render_lines(lines, font_path(MONO_FONTS[0]), 576, 20, 12)
        img = photographed(add_qr(img, qr, 4), rng, [], frame=(4000, 6000))
        # A camera's grain at full resolution, which makes its JPEG as large as a phone's.
        grain = Image.effect_noise(img.size, 24)
        img = Image.blend(img, Image.merge("RGB", (grain, grain, grain)), 0.12)
        with open(args.large, "wb") as f:
            f.write(jpeg_bytes(img.transpose(Image.ROTATE_90), 90, 6))


if __name__ == "__main__":
    main()
