import QtQuick 2.15
import QtQuick.Scene3D 2.15
import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Qt3D.Extras 2.15
import Vesk 1.0

// The book's 3-D space: a camera that puts the page at (startX, startY), pageHeight tall, where the
// window shows it (one scene unit a pixel at the page's depth, y pointing up), and one light. The
// page entities given to it hang below its root entity.
Scene3D {
    id: scene

    property real startX: 0
    property real startY: 0
    property real pageHeight: 0
    readonly property vector3d lightDirection: light.worldDirection
    property alias camera: book_camera
    default property alias pages: root_entity.data

    // The pages' edges are their pictures' own; a multisampled frame costs about twice as much to
    // render in software.
    multisample: false

    // Hidden, the scene lets the window rest.
    readonly property ScenePause pause: ScenePause {
        scene: scene
        paused: !scene.visible
    }

    Entity {
        id: root_entity
        components: [
            RenderSettings {
                renderPolicy: RenderSettings.OnDemand
                activeFrameGraph: ForwardRenderer {
                    clearColor: "transparent"
                    camera: Camera {
                        id: book_camera
                        projectionType: CameraLens.PerspectiveProjection
                        fieldOfView: 60
                        aspectRatio: scene.width / Math.max(1, scene.height)
                        nearPlane: 100
                        farPlane: 5000
                        position: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2,
                                              2 * scene.pageHeight / Math.tan(fieldOfView * Math.PI / 180))
                        viewCenter: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 0)
                        upVector: Qt.vector3d(0, 1, 0)
                    }
                }
            }
        ]

        Entity {
            components: [
                DirectionalLight {
                    id: light
                    worldDirection: Qt.vector3d(0, 0, -1)
                },
                Transform {
                    translation: Qt.vector3d(scene.startX, scene.startY + scene.pageHeight / 2, 1200)
                }
            ]
        }
    }
}
