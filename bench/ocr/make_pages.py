#!/usr/bin/python3
"""Makes the pages of the text recognition benchmark: printed text of known content in English and
Chinese, a ruled table and two-column pages, drawn at 300 dpi on A4, then turned by a small angle
and given scanner noise. Writes <name>.png and <name>.json (language, expected lines in reading
order, the column each line belongs to) into the folder given.

    make_pages.py OUTPUT_FOLDER [--seed N]
"""
import argparse
import json
import pathlib
import random

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont

DPI = 300
PAGE = (2480, 3508)  # A4 at 300 dpi
MARGIN = 220
SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CJK_SERIF = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
CJK_SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_SC = 2  # Simplified Chinese face of the Noto CJK collections

ENGLISH = (
    "The committee met on Tuesday morning to review the quarterly figures of the northern "
    "warehouse. Deliveries rose by twelve percent compared with the same period last year, while "
    "returns fell slightly after the new packaging was introduced in March. Several members asked "
    "whether the increase would last through the winter, when demand usually slows and transport "
    "costs climb. The finance officer explained that most contracts had been renewed at fixed "
    "prices until the end of next June, which protects the budget against sudden changes in fuel "
    "prices. A short discussion followed about the staff training plan. Two new courses on safety "
    "and stock control will start in October, and every employee is expected to attend at least "
    "one of them. The meeting closed with a vote on the proposal to extend opening hours on "
    "Saturdays; it was accepted by a large majority and will be tried for three months before a "
    "final decision is made. Questions about the schedule should be sent to the office manager, "
    "who will collect them and prepare answers for the next meeting."
)

CHINESE = (
    "本报告总结了今年第三季度各部门的工作情况。在全体员工的共同努力下，公司的主要经营指标保持稳定增长，"
    "销售收入比去年同期提高了百分之十二，客户满意度也有明显提升。生产部门完成了新车间的设备安装和调试工作，"
    "产品合格率达到历史最高水平。研发部门围绕市场需求开展技术攻关，申请专利五项，其中两项已经获得授权。"
    "人力资源部门组织了多次专业培训，帮助新员工尽快熟悉岗位要求，同时完善了绩效考核办法。"
    "财务部门加强了成本管理，严格控制各项费用支出，资金使用效率进一步提高。"
    "下一阶段，我们将继续坚持质量第一的原则，加快产品结构调整，积极开拓国内外市场，"
    "努力为客户提供更加优质的产品和服务。各部门要认真总结经验，查找存在的问题，"
    "制定切实可行的改进措施，确保全年目标任务顺利完成。"
)

MIXED = (
    "会议于2024年10月15日上午9:30在北京总部召开，共有36名代表参加。技术总监介绍了新版ERP系统的上线计划，"
    "预计在Q4完成全部数据迁移，服务器将部署在Linux平台上。市场部报告显示，线上订单占比已达到58%，"
    "其中通过App下单的用户增长最快。会议还讨论了与Apple、Huawei等合作伙伴的项目进展，"
    "并确定了下一次评审的时间。相关文件请发送至office@example.com，联系电话010-88886666。"
)

COLUMNS_EN_LEFT = (
    "Rivers shape the land they cross. Over thousands of years, water carries sand and stones "
    "from the mountains to the sea, cutting valleys and building wide plains where farmers later "
    "settle. Many of the oldest towns grew up beside a river, because it offered water for crops, "
    "fish for food and an easy road for trade."
)
COLUMNS_EN_RIGHT = (
    "Today rivers still matter, although their roles have changed. They supply cities with "
    "drinking water, cool power stations and give people a place to walk and rest. Keeping them "
    "clean is a shared task: factories, farms and households all send something downstream, and "
    "everyone lives with the result."
)
COLUMNS_ZH_LEFT = (
    "城市的发展离不开交通的支持。过去几十年里，地铁和公交网络不断扩展，市民出行越来越方便。"
    "许多年轻人选择乘坐公共交通上下班，既节省了时间，也减少了空气污染。"
)
COLUMNS_ZH_RIGHT = (
    "与此同时，城市管理者也面临新的挑战。人口快速增长使道路更加拥挤，停车位严重不足。"
    "专家建议合理规划土地用途，鼓励步行和骑行，让城市生活更加健康。"
)

TABLE = [
    ["项目名称", "负责人", "完成日期", "预算（万元）"],
    ["厂房改造", "王建国", "2024-03-15", "120.5"],
    ["设备采购", "李明", "2024-05-20", "86.0"],
    ["软件升级", "Zhang Wei", "2024-07-01", "32.8"],
    ["员工培训", "陈静", "2024-08-30", "15.2"],
    ["市场调研", "刘洋", "2024-09-12", "24.6"],
]


def points(size):
    return round(size * DPI / 72)


def font(path, size, index=0):
    return ImageFont.truetype(path, points(size), index=index)


def wrap(text, face, width, by_word):
    """Lines of text that fit the width, broken between words or between characters."""
    units = text.split(" ") if by_word else list(text)
    joiner = " " if by_word else ""
    lines, line = [], ""
    for unit in units:
        candidate = line + joiner + unit if line else unit
        if face.getlength(candidate) <= width or not line:
            line = candidate
        else:
            lines.append(line)
            line = unit
    if line:
        lines.append(line)
    return lines


def draw_lines(draw, lines, face, left, top, spacing, column=0):
    placed = []
    y = top
    for line in lines:
        draw.text((left, y), line, font=face, fill=0)
        placed.append({"text": line, "column": column})
        y += spacing
    return placed, y


def prose_page(text, face, by_word, title=None, title_face=None):
    image = Image.new("L", PAGE, 255)
    draw = ImageDraw.Draw(image)
    expected = []
    y = MARGIN
    if title:
        expected += draw_lines(draw, [title], title_face, MARGIN, y, 0)[0]
        y += round(title_face.size * 2.2)
    lines = wrap(text, face, PAGE[0] - 2 * MARGIN, by_word)
    placed, _ = draw_lines(draw, lines, face, MARGIN, y, round(face.size * 1.6))
    return image, expected + placed


def columns_page(title, left, right, face, title_face, by_word):
    image = Image.new("L", PAGE, 255)
    draw = ImageDraw.Draw(image)
    gutter = 160
    width = (PAGE[0] - 2 * MARGIN - gutter) // 2
    expected, _ = draw_lines(draw, [title], title_face, MARGIN, MARGIN, 0)
    top = MARGIN + round(title_face.size * 2.4)
    spacing = round(face.size * 1.6)
    placed_left, _ = draw_lines(draw, wrap(left, face, width, by_word), face, MARGIN, top, spacing, 1)
    placed_right, _ = draw_lines(
        draw, wrap(right, face, width, by_word), face, MARGIN + width + gutter, top, spacing, 2
    )
    return image, expected + placed_left + placed_right


def table_page():
    image = Image.new("L", PAGE, 255)
    draw = ImageDraw.Draw(image)
    face = font(CJK_SANS, 12, CJK_SC)
    title_face = font(CJK_SANS, 18, CJK_SC)
    expected, _ = draw_lines(draw, ["二〇二四年重点项目进度表"], title_face, MARGIN, MARGIN, 0)
    widths = [560, 480, 520, 480]
    row_height = round(face.size * 2.4)
    top = MARGIN + round(title_face.size * 2.5)
    left = MARGIN
    right = left + sum(widths)
    for r, row in enumerate(TABLE):
        y = top + r * row_height
        x = left
        for cell, width in zip(row, widths):
            draw.text((x + 30, y + (row_height - face.size) // 2 - 4), cell, font=face, fill=0)
            expected.append({"text": cell, "column": 0})
            x += width
    bottom = top + len(TABLE) * row_height
    for r in range(len(TABLE) + 1):
        draw.line([(left, top + r * row_height), (right, top + r * row_height)], fill=0, width=4)
    x = left
    for width in [0] + widths:
        x += width
        draw.line([(x, top), (x, bottom)], fill=0, width=4)
    note_face = font(CJK_SERIF, 11, CJK_SC)
    note = "注：预算数据来自财务部门十月份的统计，最终金额以审计结果为准。"
    placed, _ = draw_lines(
        draw, wrap(note, note_face, right - left, False), note_face, MARGIN, bottom + 80,
        round(note_face.size * 1.6)
    )
    return image, expected + placed


def scanned(image, rng):
    """Turned by a small angle and given the noise and blur of a scanner."""
    angle = rng.uniform(0.4, 0.9) * rng.choice([-1, 1])
    turned = image.rotate(angle, resample=Image.BICUBIC, expand=False, fillcolor=255)
    turned = turned.filter(ImageFilter.GaussianBlur(0.7))
    pixels = numpy.asarray(turned, dtype=numpy.float32)
    noise = numpy.random.default_rng(rng.randrange(1 << 30)).normal(0, 14, pixels.shape)
    pixels = pixels * 0.92 + 10 + noise  # a grey paper, not quite black ink
    specks = numpy.random.default_rng(rng.randrange(1 << 30)).random(pixels.shape)
    pixels[specks < 0.0004] = 0
    out = Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "L")
    return out, angle


def pages():
    serif = font(SERIF, 11)
    cjk = font(CJK_SERIF, 11, CJK_SC)
    yield "english", "en", *prose_page(ENGLISH, serif, True, "Minutes of the Quarterly Review",
                                      font(SANS, 16))
    yield "chinese", "zh", *prose_page(CHINESE, cjk, False, "第三季度工作总结",
                                      font(CJK_SANS, 16, CJK_SC))
    yield "mixed", "zh", *prose_page(MIXED, cjk, False, "项目例会纪要", font(CJK_SANS, 16, CJK_SC))
    yield "table", "zh", *table_page()
    yield "columns_en", "en", *columns_page("Rivers and Towns", COLUMNS_EN_LEFT, COLUMNS_EN_RIGHT,
                                            serif, font(SANS, 16), True)
    yield "columns_zh", "zh", *columns_page("城市与交通", COLUMNS_ZH_LEFT, COLUMNS_ZH_RIGHT, cjk,
                                            font(CJK_SANS, 16, CJK_SC), False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    out = pathlib.Path(args.output)
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(args.seed)
    for name, language, image, lines in pages():
        page, angle = scanned(image, rng)
        page.save(out / f"{name}.png", dpi=(DPI, DPI))
        meta = {"language": language, "skew_degrees": round(angle, 2), "lines": lines}
        (out / f"{name}.json").write_text(json.dumps(meta, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
